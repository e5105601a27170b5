// Copyable holders of nullary function objects; copies share one reference-counted function.
#ifndef VARNO_TEST_UTILS_CALLBACK_HPP
#define VARNO_TEST_UTILS_CALLBACK_HPP

#include <varno/test/utils/counted_ref.hpp>

#include <type_traits>
#include <utility>

namespace varno {
namespace unit_test {

namespace ut_detail {

// The result type of a callback whose function returns nothing.
struct unused {};

template <typename R> class callback0_impl : public counted {
public:
    virtual R invoke() = 0;
};

template <typename R, typename F> class callback0_impl_t : public callback0_impl<R> {
public:
    explicit callback0_impl_t(F f) : m_f(std::move(f)) {}
    // The tag picks the overload at compile time, so `return m_f()` is not instantiated for
    // unused, to which a void result could not convert.
    R invoke() override { return invoke_as(std::is_same<R, unused>{}); }

private:
    R invoke_as(std::true_type)
    {
        m_f();
        return R();
    }
    R invoke_as(std::false_type) { return m_f(); }

    F m_f;
};

} // namespace ut_detail

template <typename R = ut_detail::unused> class callback0 {
public:
    callback0() = default;

    template <typename F, typename = std::enable_if_t<!std::is_same<std::decay_t<F>, callback0>::value>>
    callback0(F f) : m_impl(new ut_detail::callback0_impl_t<R, std::decay_t<F>>(std::move(f)))
    {
    }

    callback0(callback0 const&) = default;
    void operator=(callback0 const& rhs) { m_impl = rhs.m_impl; }

    R operator()() const { return static_cast<ut_detail::callback0_impl<R>*>(m_impl.get())->invoke(); }
    bool operator!() const { return m_impl.get() == nullptr; }

private:
    ut_detail::counted_ref m_impl; // a ut_detail::callback0_impl<R>
};

} // namespace unit_test
} // namespace varno

#endif
