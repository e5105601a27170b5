// Iteration helpers over any standard container or string view, without naming iterator types.
#ifndef VARNO_TEST_UTILS_FOREACH_HPP
#define VARNO_TEST_UTILS_FOREACH_HPP

#include <type_traits>

namespace varno {
namespace unit_test {
namespace for_each {

struct static_any_base {
    operator bool() const { return false; }
};

template <typename Iter> struct static_any : static_any_base {
    static_any(Iter const& t) : m_it(t) {}
    mutable Iter m_it;
};

using static_any_t = static_any_base const&;

template <typename Iter> inline Iter& static_any_cast(static_any_t a)
{
    return static_cast<static_any<Iter> const&>(a).m_it;
}

template <typename C> inline std::is_const<C> is_const_coll(C&)
{
    return {};
}

template <typename C> inline static_any<typename C::iterator> begin(C& t, std::false_type)
{
    return static_any<typename C::iterator>(t.begin());
}
template <typename C> inline static_any<typename C::const_iterator> begin(C const& t, std::true_type)
{
    return static_any<typename C::const_iterator>(t.begin());
}
template <typename C> inline static_any<typename C::iterator> end(C& t, std::false_type)
{
    return static_any<typename C::iterator>(t.end());
}
template <typename C> inline static_any<typename C::const_iterator> end(C const& t, std::true_type)
{
    return static_any<typename C::const_iterator>(t.end());
}

template <typename C> inline bool done(static_any_t cur, static_any_t end, C&, std::false_type)
{
    return static_any_cast<typename C::iterator>(cur) == static_any_cast<typename C::iterator>(end);
}
template <typename C> inline bool done(static_any_t cur, static_any_t end, C const&, std::true_type)
{
    return static_any_cast<typename C::const_iterator>(cur) ==
           static_any_cast<typename C::const_iterator>(end);
}

template <typename C> inline void next(static_any_t cur, C&, std::false_type)
{
    ++static_any_cast<typename C::iterator>(cur);
}
template <typename C> inline void next(static_any_t cur, C const&, std::true_type)
{
    ++static_any_cast<typename C::const_iterator>(cur);
}

template <typename RefType, typename C> inline RefType deref(static_any_t cur, C&, std::false_type)
{
    return *static_any_cast<typename C::iterator>(cur);
}
template <typename RefType, typename C> inline RefType deref(static_any_t cur, C const&, std::true_type)
{
    return *static_any_cast<typename C::const_iterator>(cur);
}

} // namespace for_each
} // namespace unit_test
} // namespace varno

// Iterates `var` of reference type `RefType` over the lvalue collection `COL`, holding the
// iterators in static_any objects declared inside the conditions, so their types are never named.
// `varno_fe_go` is false while the body runs; it is set again only when the body completes, so a
// `break` in the body ends the whole iteration and a `continue` moves on to the next element.
#define VARNO_TEST_FOREACH(RefType, var, COL)                                                                \
    if (::varno::unit_test::for_each::static_any_t varno_fe_cur =                                            \
            ::varno::unit_test::for_each::begin((COL), ::varno::unit_test::for_each::is_const_coll(COL))) {  \
    } else if (::varno::unit_test::for_each::static_any_t varno_fe_end = ::varno::unit_test::for_each::end(  \
                   (COL), ::varno::unit_test::for_each::is_const_coll(COL))) {                               \
    } else                                                                                                   \
        for (bool varno_fe_go = true; varno_fe_go && !::varno::unit_test::for_each::done(                    \
                                                         varno_fe_cur, varno_fe_end, (COL),                  \
                                                         ::varno::unit_test::for_each::is_const_coll(COL));  \
             varno_fe_go ? ::varno::unit_test::for_each::next(                                               \
                               varno_fe_cur, (COL), ::varno::unit_test::for_each::is_const_coll(COL))        \
                         : (void)0)                                                                          \
            for (RefType var = (varno_fe_go = false,                                                         \
                               ::varno::unit_test::for_each::deref<RefType>(                                 \
                                    varno_fe_cur, (COL), ::varno::unit_test::for_each::is_const_coll(COL))); \
                 !varno_fe_go; varno_fe_go = true)

#endif
