// Closeness of numbers for the assertion tools: a relative difference within a tolerance given
// in percent, and a value's smallness.
#ifndef VARNO_TEST_FLOATING_POINT_COMPARISON_HPP
#define VARNO_TEST_FLOATING_POINT_COMPARISON_HPP

#include <varno/test/detail/config.hpp>

#include <cfloat>
#include <type_traits>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The type in which two operands are compared: their common type when it is a floating-point
// one, double for integers.
template <typename Left, typename Right>
using comparison_type = std::conditional_t<std::is_floating_point<std::common_type_t<Left, Right>>::value,
                                           std::common_type_t<Left, Right>, double>;

template <typename FPT> inline FPT fpt_abs(FPT v)
{
    return v < 0 ? -v : v;
}

// f1 / f2 for f1 >= 0 and f2 >= 0, saturated instead of overflowing and zero instead of
// underflowing, so that the comparison with the tolerance stays meaningful at the extremes.
// The largest finite value and the smallest normal positive one of each floating type, from the
// small C header rather than <limits>, which a test file would otherwise parse for three values.
// Any other type (an extension's wider type) has no bounds known here: both are zero.
template <typename FPT> struct fpt_bounds {
    static constexpr FPT max() { return FPT(0); }
    static constexpr FPT min() { return FPT(0); }
};
template <> struct fpt_bounds<float> {
    static constexpr float max() { return FLT_MAX; }
    static constexpr float min() { return FLT_MIN; }
};
template <> struct fpt_bounds<double> {
    static constexpr double max() { return DBL_MAX; }
    static constexpr double min() { return DBL_MIN; }
};
template <> struct fpt_bounds<long double> {
    static constexpr long double max() { return LDBL_MAX; }
    static constexpr long double min() { return LDBL_MIN; }
};

template <typename FPT> inline FPT safe_fpt_division(FPT f1, FPT f2)
{
    if (f2 < 1 && f1 > f2 * fpt_bounds<FPT>::max())
        return fpt_bounds<FPT>::max();
    if (f1 == 0 || (f2 > 1 && f1 < f2 * fpt_bounds<FPT>::min()))
        return FPT(0);
    return f1 / f2;
}

} // namespace ut_detail
} // namespace unit_test
namespace test_tools {

// True when the difference of the two values, relative to each of them, is at most
// `tolerance_percent` percent of it. Equal values are always close (both zero included); a NaN
// is never close to anything.
template <typename Left, typename Right, typename Tolerance>
inline bool check_is_close(Left const& left, Right const& right, Tolerance const& tolerance_percent)
{
    using FPT = tt_detail::comparison_type<Left, Right>;
    FPT const l = static_cast<FPT>(left);
    FPT const r = static_cast<FPT>(right);
    if (l != l || r != r)
        return false;
    if (l == r)
        return true;
    FPT const diff = tt_detail::fpt_abs(l - r);
    FPT const tolerance = static_cast<FPT>(tolerance_percent) / 100;
    return tt_detail::safe_fpt_division(diff, tt_detail::fpt_abs(l)) <= tolerance &&
           tt_detail::safe_fpt_division(diff, tt_detail::fpt_abs(r)) <= tolerance;
}

// True when |value| <= tolerance; a NaN is never small.
template <typename Value, typename Tolerance>
inline bool check_is_small(Value const& value, Tolerance const& tolerance)
{
    using FPT = tt_detail::comparison_type<Value, Tolerance>;
    return tt_detail::fpt_abs(static_cast<FPT>(value)) <= static_cast<FPT>(tolerance);
}

} // namespace test_tools
} // namespace varno

#endif
