// The parts of the matchers that need no operand type: text comparisons with or without case,
// regular expressions, distances of floating-point values.
#ifndef VARNO_TEST_IMPL_MATCHERS_IPP
#define VARNO_TEST_IMPL_MATCHERS_IPP

#include <varno/test/matchers.hpp>

#include <cmath>
#include <cstring>
#include <regex>

namespace varno {
namespace matchers {
namespace detail {

namespace {

// ASCII letters only: the program's locale must not change what a check means.
char folded(char c, case_sensitivity cs)
{
    return cs == case_insensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_text(char const* a, char const* b, std::size_t n, case_sensitivity cs)
{
    for (std::size_t i = 0; i < n; ++i)
        if (folded(a[i], cs) != folded(b[i], cs))
            return false;
    return true;
}

// The same ordering of bit patterns as of the values they hold: negative values count down from
// the largest pattern's half, so that neighbours differ by one across zero.
template <typename Bits, typename Float> Bits ordered_bits(Float f)
{
    Bits bits;
    std::memcpy(&bits, &f, sizeof bits);
    Bits const sign = Bits(1) << (sizeof(Bits) * 8 - 1);
    return (bits & sign) ? Bits(~bits + 1) : Bits(bits | sign);
}

template <typename Bits, typename Float> std::uint64_t distance(Float a, Float b)
{
    if (std::isnan(a) || std::isnan(b))
        return UINT64_MAX;
    Bits const x = ordered_bits<Bits>(a), y = ordered_bits<Bits>(b);
    return x > y ? x - y : y - x;
}

} // namespace

bool text_contains(std::string_view text, std::string_view part, case_sensitivity cs)
{
    if (part.size() > text.size())
        return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (same_text(text.data() + at, part.data(), part.size(), cs))
            return true;
    return false;
}

bool text_starts_with(std::string_view text, std::string_view part, case_sensitivity cs)
{
    return part.size() <= text.size() && same_text(text.data(), part.data(), part.size(), cs);
}

bool text_ends_with(std::string_view text, std::string_view part, case_sensitivity cs)
{
    return part.size() <= text.size() &&
           same_text(text.data() + (text.size() - part.size()), part.data(), part.size(), cs);
}

bool text_equals(std::string_view text, std::string_view other, case_sensitivity cs)
{
    return text.size() == other.size() && same_text(text.data(), other.data(), text.size(), cs);
}

bool text_matches(std::string_view text, std::string_view pattern)
{
    try {
        std::regex const re(pattern.begin(), pattern.end(), std::regex::ECMAScript);
        return std::regex_match(text.begin(), text.end(), re);
    } catch (std::regex_error const&) {
        return false;
    }
}

std::string pattern_remark(std::string_view pattern)
{
    try {
        std::regex const re(pattern.begin(), pattern.end(), std::regex::ECMAScript);
        return std::string();
    } catch (std::regex_error const&) {
        return ", not a valid regular expression";
    }
}

std::uint64_t ulp_distance(double a, double b)
{
    return distance<std::uint64_t>(a, b);
}

std::uint64_t ulp_distance(float a, float b)
{
    return distance<std::uint32_t>(a, b);
}

bool within_absolute(double value, double target, double margin)
{
    // Equal infinities are no distance apart; a NaN is never near anything.
    return value == target || std::fabs(value - target) <= margin;
}

bool within_relative(double value, double target, double fraction)
{
    return value == target ||
           std::fabs(value - target) <= fraction * std::fmax(std::fabs(value), std::fabs(target));
}

std::string case_remark(case_sensitivity cs)
{
    return cs == case_insensitive ? " (ignoring case)" : "";
}

} // namespace detail
} // namespace matchers
} // namespace varno

#endif
