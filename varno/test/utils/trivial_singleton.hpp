// One lazily created, process-lifetime instance per service class.
#ifndef VARNO_TEST_UTILS_TRIVIAL_SINGLETON_HPP
#define VARNO_TEST_UTILS_TRIVIAL_SINGLETON_HPP

#include <varno/test/detail/config.hpp>

namespace varno {
namespace unit_test {

// instance() is defined once, inside the library, for every service (see
// VARNO_TEST_SINGLETON_INSTANCE): an inline definition would give the shared library and each
// program linking it instances of their own.
template <typename Derived> class singleton {
public:
    static Derived& instance();

    singleton(singleton const&) = delete;
    singleton& operator=(singleton const&) = delete;

protected:
    singleton() = default;
    ~singleton() = default;
};

} // namespace unit_test
} // namespace varno

// In the service's header, after the class: declares the one definition of instance().
#define VARNO_TEST_SINGLETON_DECLARE(Derived)                                                                \
    template <> VARNO_TEST_DECL Derived& ::varno::unit_test::singleton<Derived>::instance()

// In the service's header, after the class and outside any namespace: declares instance() and
// the file-local reference `reference` (in varno::unit_test) through which code reaches it.
#define VARNO_TEST_SINGLETON_REFERENCE(Derived, reference)                                                   \
    VARNO_TEST_SINGLETON_DECLARE(::varno::unit_test::Derived);                                               \
    namespace varno {                                                                                        \
    namespace unit_test {                                                                                    \
    namespace {                                                                                              \
    Derived& reference = Derived::instance();                                                                \
    }                                                                                                        \
    }                                                                                                        \
    }                                                                                                        \
    static_assert(true, "")

// In the service's implementation file: creates the instance on first call, destroys it at exit.
#define VARNO_TEST_SINGLETON_INSTANCE(Derived)                                                               \
    template <> VARNO_TEST_DECL Derived& ::varno::unit_test::singleton<Derived>::instance()                  \
    {                                                                                                        \
        static Derived the_inst;                                                                             \
        return the_inst;                                                                                     \
    }

#endif
