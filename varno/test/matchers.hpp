// Matchers: VARNO_WARN_THAT(value, matcher), VARNO_CHECK_THAT and VARNO_REQUIRE_THAT, and the
// matchers of namespace varno::matchers (strings, ranges, numbers, predicates and their
// compositions with &&, || and !).
//
// A matcher is any class with `bool match(T const&) const` for the values it takes and
// `std::string describe() const`, a phrase that says what a matching value is ("is even",
// "contains \"c\""). A failure shows the value and what it is instead:
//
//     check_that names failed [{"a", "b"} does not contain "c"]
//
// the library's matchers say the negated phrase themselves (`describe_negated()`); for a matcher
// that has none the text reads `7 does not satisfy (is even)`. Descriptions are built only when
// the log shows a failure: a passing check builds no text and allocates nothing. The work that
// needs no operand type (regular expressions, ULP distances, case folding) is compiled in the
// library.
#ifndef VARNO_TEST_MATCHERS_HPP
#define VARNO_TEST_MATCHERS_HPP

#include <varno/test/assertion_macros.hpp>
#include <varno/test/detail/operand_texts.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace varno {
namespace matchers {

enum class case_sensitivity { sensitive, insensitive };
constexpr case_sensitivity case_sensitive = case_sensitivity::sensitive;
constexpr case_sensitivity case_insensitive = case_sensitivity::insensitive;

// The base of the library's matchers. A matcher of a test program needs none.
struct matcher_base {};

namespace detail {

// ---- Compiled in the library

VARNO_TEST_DECL bool text_contains(std::string_view text, std::string_view part, case_sensitivity cs);
VARNO_TEST_DECL bool text_starts_with(std::string_view text, std::string_view part, case_sensitivity cs);
VARNO_TEST_DECL bool text_ends_with(std::string_view text, std::string_view part, case_sensitivity cs);
VARNO_TEST_DECL bool text_equals(std::string_view text, std::string_view other, case_sensitivity cs);
// The whole text matches the ECMAScript regular expression; an invalid pattern matches nothing.
VARNO_TEST_DECL bool text_matches(std::string_view text, std::string_view pattern);
// ", not a valid regular expression" for a pattern std::regex refuses, else nothing.
VARNO_TEST_DECL std::string pattern_remark(std::string_view pattern);

// The number of representable values between the two (0 for equal ones, +0 and -0 included);
// the largest count when either is a NaN.
VARNO_TEST_DECL std::uint64_t ulp_distance(double a, double b);
VARNO_TEST_DECL std::uint64_t ulp_distance(float a, float b);
VARNO_TEST_DECL bool within_absolute(double value, double target, double margin);
// |value - target| <= fraction * max(|value|, |target|).
VARNO_TEST_DECL bool within_relative(double value, double target, double fraction);

// A value as a failure shows it (print_log_value, strings quoted).
template <typename T> std::string shown(T const& value)
{
    test_tools::tt_detail::operand_texts texts;
    texts << value;
    unit_test::const_string const text = texts.text(0);
    return std::string(text.begin(), text.size());
}

// What a matcher keeps of an argument: a reference to an lvalue (so that a passing check copies
// no string or range), a copy of a temporary.
template <typename A>
using kept = std::conditional_t<std::is_lvalue_reference<A>::value, std::remove_reference_t<A> const&,
                                std::decay_t<A>>;

// ---- What a value is

template <typename T>
using is_text_type = std::integral_constant<
    bool, test_tools::tt_detail::is_c_string_type<std::decay_t<T>>::value ||
              std::is_same<typename test_tools::tt_detail::string_like<T>::char_type, char>::value>;

// A narrow string of any of its kinds as a view; a null C string is absent.
template <typename T> bool as_text(T const& value, std::string_view& text)
{
    if constexpr (std::is_array<T>::value || std::is_pointer<T>::value) {
        char const* const p = value;
        if (p == nullptr)
            return false;
        text = std::string_view(p);
    } else {
        text = std::string_view(value.data(), value.size());
    }
    return true;
}

template <typename T, typename = void> struct has_size : std::false_type {
};
template <typename T>
struct has_size<T, std::void_t<decltype(std::declval<T const&>().size())>> : std::true_type {
};

template <typename Range> std::size_t size_of(Range const& r)
{
    if constexpr (std::is_array<Range>::value)
        return std::extent<Range>::value;
    else if constexpr (has_size<Range>::value)
        return static_cast<std::size_t>(r.size());
    else {
        std::size_t n = 0;
        for (auto it = r.begin(), end = r.end(); it != end; ++it)
            ++n;
        return n;
    }
}

// ---- Descriptions

template <typename M, typename = void> struct has_negated_description : std::false_type {
};
template <typename M>
struct has_negated_description<M, std::void_t<decltype(std::declval<M const&>().describe_negated())>>
    : std::true_type {
};

// Any class with describe() takes part in the compositions.
template <typename M, typename = void> struct is_matcher : std::false_type {
};
template <typename M>
struct is_matcher<M, std::void_t<decltype(std::string(std::declval<M const&>().describe()))>>
    : std::true_type {
};

// A composition's phrase is parenthesised where it stands inside another.
template <typename M, typename = void> struct is_composite : std::false_type {
};
template <typename M> struct is_composite<M, std::enable_if_t<M::composite>> : std::true_type {
};

template <typename M> std::string description_of(M const& m)
{
    return std::string(m.describe());
}

template <typename M> std::string negated_description_of(M const& m)
{
    if constexpr (has_negated_description<M>::value)
        return std::string(m.describe_negated());
    else
        return "does not satisfy (" + std::string(m.describe()) + ")";
}

template <typename M> std::string part_of(std::string text)
{
    return is_composite<M>::value ? "(" + text + ")" : text;
}

VARNO_TEST_DECL std::string case_remark(case_sensitivity cs);

// ---- The report

template <typename Value, typename Matcher>
[[gnu::cold, gnu::noinline]] void report_that(bool passed, test_tools::tt_detail::tool_level tl,
                                              Value const& value, Matcher const& matcher, char const* descr,
                                              char const* file, std::size_t line)
{
    namespace tt = test_tools::tt_detail;
    tt::check_args args{tt::CHECK_THAT, descr, nullptr, 0, {}};
    // A passed entry shows no value.
    if (passed || !tt::entry_is_logged(false, tl, tt::CHECK_THAT))
        return tt::report_assertion(passed, args, file, line, tl);
    tt::operand_texts values;
    values << value;
    std::string const mismatch = negated_description_of(matcher);
    tt::operand_text const operand{{}, values.text(0)};
    args.operands = &operand;
    args.operand_count = 1;
    args.relation = unit_test::const_string(mismatch.data(), mismatch.size());
    tt::report_assertion(false, args, file, line, tl);
}

template <typename Value, typename Matcher>
inline void check_that(test_tools::tt_detail::tool_level tl, Value const& value, Matcher const& matcher,
                       char const* descr, char const* file, std::size_t line)
{
    bool const passed = static_cast<bool>(matcher.match(value));
    if (!test_tools::tt_detail::fast_pass(passed))
        report_that(passed, tl, value, matcher, descr, file, line);
}

// ---- The string matchers

enum class text_relation { contains, starts_with, ends_with, equals };

template <typename Part> struct text_matcher : matcher_base {
    text_relation relation;
    Part part;
    case_sensitivity cs;

    template <typename T> bool match(T const& value) const
    {
        static_assert(is_text_type<T>::value, "a string matcher takes a string");
        std::string_view text, other;
        if (!as_text(value, text) || !as_text(part, other))
            return false;
        switch (relation) {
        case text_relation::contains:
            return text_contains(text, other, cs);
        case text_relation::starts_with:
            return text_starts_with(text, other, cs);
        case text_relation::ends_with:
            return text_ends_with(text, other, cs);
        case text_relation::equals:
            break;
        }
        return text_equals(text, other, cs);
    }
    std::string describe() const { return phrase(false); }
    std::string describe_negated() const { return phrase(true); }

private:
    std::string phrase(bool negated) const
    {
        static char const* const verbs[][2] = {{"contains ", "does not contain "},
                                               {"starts with ", "does not start with "},
                                               {"ends with ", "does not end with "},
                                               {"equals ", "does not equal "}};
        return verbs[static_cast<int>(relation)][negated ? 1 : 0] + shown(part) + case_remark(cs);
    }
};

template <typename Pattern> struct regex_matcher : matcher_base {
    Pattern pattern;

    template <typename T> bool match(T const& value) const
    {
        static_assert(is_text_type<T>::value, "matches() takes a string");
        std::string_view text, re;
        return as_text(value, text) && as_text(pattern, re) && text_matches(text, re);
    }
    std::string describe() const { return "matches " + shown(pattern) + remark(); }
    std::string describe_negated() const { return "does not match " + shown(pattern) + remark(); }

private:
    std::string remark() const
    {
        std::string_view re;
        return as_text(pattern, re) ? pattern_remark(re) : std::string();
    }
};

// ---- The range matchers

// contains(v): a string's substring for a string value, an element of a range otherwise.
template <typename T, typename Element> bool has_part(T const& value, Element const& element)
{
    if constexpr (is_text_type<T>::value && is_text_type<Element>::value) {
        std::string_view text, part;
        return as_text(value, text) && as_text(element, part) && text_contains(text, part, case_sensitive);
    } else {
        for (auto const& e : value)
            if (test_tools::tt_detail::equal_values(e, element))
                return true;
        return false;
    }
}

template <typename Element> struct contains_matcher : matcher_base {
    Element element;

    template <typename T> bool match(T const& value) const { return has_part(value, element); }
    std::string describe() const { return "contains " + shown(element); }
    std::string describe_negated() const { return "does not contain " + shown(element); }
};

template <typename Element, std::size_t N> struct elements {
    Element items[N];
    Element const* begin() const { return items; }
    Element const* end() const { return items + N; }
};

template <typename Element, std::size_t N, std::size_t... I>
elements<Element, N> copy_elements(Element const (&from)[N], std::index_sequence<I...>)
{
    return {{from[I]...}};
}

template <typename Element, std::size_t N> struct contains_all_matcher : matcher_base {
    elements<Element, N> wanted;

    template <typename T> bool match(T const& value) const
    {
        for (Element const& w : wanted)
            if (!has_part(value, w))
                return false;
        return true;
    }
    std::string describe() const { return "contains all of " + shown(wanted); }
    std::string describe_negated() const { return "does not contain all of " + shown(wanted); }
};

template <typename Range, typename Element>
std::size_t count_equal(Range const& range, Element const& element)
{
    std::size_t n = 0;
    for (auto const& e : range)
        if (test_tools::tt_detail::equal_values(e, element))
            ++n;
    return n;
}

// The same elements as `expected`, each as often, in any order: quadratic, and free of
// allocation, which suits the sizes a test compares.
template <typename Expected> struct unordered_equals_matcher : matcher_base {
    Expected expected;

    template <typename T> bool match(T const& value) const
    {
        if (size_of(value) != size_of(expected))
            return false;
        for (auto const& e : value)
            if (count_equal(value, e) != count_equal(expected, e))
                return false;
        return true;
    }
    std::string describe() const { return "equals " + shown(expected) + " in any order"; }
    std::string describe_negated() const { return "does not equal " + shown(expected) + " in any order"; }
};

struct size_matcher : matcher_base {
    std::size_t size;

    template <typename T> bool match(T const& value) const { return size_of(value) == size; }
    std::string describe() const { return "has size " + shown(size); }
    std::string describe_negated() const { return "does not have size " + shown(size); }
};

template <typename M> struct size_matching : matcher_base {
    M matcher;

    template <typename T> bool match(T const& value) const { return matcher.match(size_of(value)); }
    std::string describe() const { return "has a size that " + description_of(matcher); }
    std::string describe_negated() const { return "has a size that " + negated_description_of(matcher); }
};

struct empty_matcher : matcher_base {
    template <typename T> bool match(T const& value) const { return size_of(value) == 0; }
    std::string describe() const { return "is empty"; }
    std::string describe_negated() const { return "is not empty"; }
};

enum class quantifier { all, any, none };

template <typename M> struct elements_matcher : matcher_base {
    quantifier q;
    M matcher;

    template <typename T> bool match(T const& value) const
    {
        for (auto const& e : value) {
            bool const matched = static_cast<bool>(matcher.match(e));
            if (q == quantifier::all && !matched)
                return false;
            if (q != quantifier::all && matched)
                return q == quantifier::any;
        }
        return q != quantifier::any;
    }
    std::string describe() const { return phrase(false); }
    std::string describe_negated() const { return phrase(true); }

private:
    std::string phrase(bool negated) const
    {
        // Which elements the value has, with or without the negation.
        bool const some = (q == quantifier::any) != negated;
        char const* const lead =
            q == quantifier::all
                ? (negated ? "has an element not matching (" : "has every element matching (")
                : (some ? "has an element matching (" : "has no element matching (");
        return lead + description_of(matcher) + ")";
    }
};

// ---- The number matchers

struct absolute_matcher : matcher_base {
    double target;
    double margin;

    template <typename T> bool match(T const& value) const
    {
        return within_absolute(static_cast<double>(value), target, margin);
    }
    std::string describe() const { return "is within " + shown(margin) + " of " + shown(target); }
    std::string describe_negated() const { return "is not within " + shown(margin) + " of " + shown(target); }
};

struct relative_matcher : matcher_base {
    double target;
    double fraction;

    template <typename T> bool match(T const& value) const
    {
        return within_relative(static_cast<double>(value), target, fraction);
    }
    std::string describe() const
    {
        return "is within a relative " + shown(fraction) + " of " + shown(target);
    }
    std::string describe_negated() const
    {
        return "is not within a relative " + shown(fraction) + " of " + shown(target);
    }
};

template <typename Float> struct ulp_matcher : matcher_base {
    Float target;
    std::uint64_t ulps;

    template <typename T> bool match(T const& value) const
    {
        return ulp_distance(static_cast<Float>(value), target) <= ulps;
    }
    std::string describe() const { return "is within " + shown(ulps) + " ULP of " + shown(target); }
    std::string describe_negated() const
    {
        return "is not within " + shown(ulps) + " ULP of " + shown(target);
    }
};

// ---- Predicates and compositions

template <typename F, typename Description> struct predicate_matcher : matcher_base {
    F function;
    Description description;

    template <typename T> bool match(T const& value) const { return static_cast<bool>(function(value)); }
    std::string describe() const { return std::string(description); }
};

template <typename A, typename B, bool Conjunction> struct composed_matcher : matcher_base {
    static constexpr bool composite = true;
    A first;
    B second;

    template <typename T> bool match(T const& value) const
    {
        return Conjunction ? first.match(value) && second.match(value)
                           : first.match(value) || second.match(value);
    }
    std::string describe() const
    {
        return part_of<A>(description_of(first)) + (Conjunction ? " and " : " or ") +
               part_of<B>(description_of(second));
    }
    // Not both, or neither.
    std::string describe_negated() const
    {
        return part_of<A>(negated_description_of(first)) + (Conjunction ? " or " : " and ") +
               part_of<B>(negated_description_of(second));
    }
};

template <typename M> struct negated_matcher : matcher_base {
    static constexpr bool composite = is_composite<M>::value;
    M matcher;

    template <typename T> bool match(T const& value) const { return !matcher.match(value); }
    std::string describe() const { return negated_description_of(matcher); }
    std::string describe_negated() const { return description_of(matcher); }
};

template <typename A, typename B>
using enable_composition = std::enable_if_t<is_matcher<A>::value && is_matcher<B>::value>;

} // namespace detail

// ---- Strings: a std::string, std::string_view, C string or character array

template <typename S> detail::text_matcher<detail::kept<S>> contains(S&& part, case_sensitivity cs)
{
    return {{}, detail::text_relation::contains, std::forward<S>(part), cs};
}
template <typename S>
detail::text_matcher<detail::kept<S>> starts_with(S&& part, case_sensitivity cs = case_sensitive)
{
    return {{}, detail::text_relation::starts_with, std::forward<S>(part), cs};
}
template <typename S>
detail::text_matcher<detail::kept<S>> ends_with(S&& part, case_sensitivity cs = case_sensitive)
{
    return {{}, detail::text_relation::ends_with, std::forward<S>(part), cs};
}
template <typename S>
detail::text_matcher<detail::kept<S>> equals(S&& other, case_sensitivity cs = case_sensitive)
{
    return {{}, detail::text_relation::equals, std::forward<S>(other), cs};
}
// The whole string matches the ECMAScript regular expression.
template <typename S> detail::regex_matcher<detail::kept<S>> matches(S&& pattern)
{
    return {{}, std::forward<S>(pattern)};
}

// ---- Ranges (and, for contains(v), strings)

// An element equal to v (C strings by their characters); for a string value, the substring v.
// Like every matcher, it keeps a reference to an lvalue argument and a copy of a temporary.
template <typename V> detail::contains_matcher<detail::kept<V>> contains(V&& element)
{
    return {{}, std::forward<V>(element)};
}
// Every one of the listed values: contains_all({1, 2}).
template <typename V, std::size_t N> detail::contains_all_matcher<V, N> contains_all(V const (&wanted)[N])
{
    return {{}, detail::copy_elements(wanted, std::make_index_sequence<N>())};
}
// The same elements as r, as often each, in any order. An lvalue range is kept by reference,
// a temporary by value; unordered_equals({1, 2, 3}) lists the values in place.
template <typename R> detail::unordered_equals_matcher<detail::kept<R>> unordered_equals(R&& expected)
{
    return {{}, std::forward<R>(expected)};
}
template <typename V, std::size_t N>
detail::unordered_equals_matcher<detail::elements<V, N>> unordered_equals(V const (&expected)[N])
{
    return {{}, detail::copy_elements(expected, std::make_index_sequence<N>())};
}
inline detail::size_matcher size_is(std::size_t n)
{
    return {{}, n};
}
template <typename M, typename = std::enable_if_t<detail::is_matcher<M>::value>>
detail::size_matching<M> size_is(M const& m)
{
    return {{}, m};
}
inline detail::empty_matcher is_empty()
{
    return {};
}
template <typename M> detail::elements_matcher<M> all_of(M const& m)
{
    return {{}, detail::quantifier::all, m};
}
template <typename M> detail::elements_matcher<M> any_of(M const& m)
{
    return {{}, detail::quantifier::any, m};
}
template <typename M> detail::elements_matcher<M> none_of(M const& m)
{
    return {{}, detail::quantifier::none, m};
}

// ---- Numbers

// |value - target| <= margin.
inline detail::absolute_matcher within_abs(double target, double margin)
{
    return {{}, target, margin};
}
// |value - target| <= fraction * max(|value|, |target|).
inline detail::relative_matcher within_rel(double target, double fraction)
{
    return {{}, target, fraction};
}
// At most n representable values apart, in the target's own type.
inline detail::ulp_matcher<double> within_ulp(double target, std::uint64_t n)
{
    return {{}, target, n};
}
inline detail::ulp_matcher<float> within_ulp(float target, std::uint64_t n)
{
    return {{}, target, n};
}

// ---- Anything else

// f(value) converts to true; `description` says so in the matcher's words ("is even").
template <typename F, typename D>
detail::predicate_matcher<std::decay_t<F>, detail::kept<D>> predicate(F&& f, D&& description)
{
    return {{}, std::forward<F>(f), std::forward<D>(description)};
}

template <typename A, typename B, typename = detail::enable_composition<A, B>>
detail::composed_matcher<A, B, true> operator&&(A const& a, B const& b)
{
    return {{}, a, b};
}
template <typename A, typename B, typename = detail::enable_composition<A, B>>
detail::composed_matcher<A, B, false> operator||(A const& a, B const& b)
{
    return {{}, a, b};
}
template <typename M, typename = std::enable_if_t<detail::is_matcher<M>::value>>
detail::negated_matcher<M> operator!(M const& m)
{
    return {{}, m};
}

} // namespace matchers
} // namespace varno

#define VARNO_TEST_TOOL_THAT_(TL, V, VD, ...)                                                                \
    ::varno::matchers::detail::check_that(::varno::test_tools::tt_detail::TL, (V), (__VA_ARGS__), VD,        \
                                          __FILE__, __LINE__)

// The value matches the matcher: "check_that names failed [{"a", "b"} does not contain "c"]".
#define VARNO_WARN_THAT(V, ...) VARNO_TEST_TOOL_THAT_(WARN, V, #V, __VA_ARGS__)
#define VARNO_CHECK_THAT(V, ...) VARNO_TEST_TOOL_THAT_(CHECK, V, #V, __VA_ARGS__)
#define VARNO_REQUIRE_THAT(V, ...) VARNO_TEST_TOOL_THAT_(REQUIRE, V, #V, __VA_ARGS__)

#endif
