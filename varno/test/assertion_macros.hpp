// The assertion macros (VARNO_WARN..., VARNO_CHECK..., VARNO_REQUIRE... and the messages) and the
// function templates they expand to. Each check evaluates its operands once; a pass is counted
// through the fast path when nothing else can come of it, and descriptions and operand values are
// composed only when the log would show the entry.
#ifndef VARNO_TEST_ASSERTION_MACROS_HPP
#define VARNO_TEST_ASSERTION_MACROS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/floating_point_comparison.hpp>
#include <varno/test/predicate_result.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>

#include <ostream>
#include <type_traits>

namespace varno {
namespace unit_test {
namespace ut_detail {

using unit_test::ut_detail::fast_pass;

// The outcome of a predicate: a predicate_result as it is (with its message), anything else by
// its truth value.
inline predicate_result const& as_result(predicate_result const& pr)
{
    return pr;
}
template <typename Predicate> inline bool as_result(Predicate const& p)
{
    return !!p;
}

// True when the check is settled without composing any text: a pass counted the cheap way, or a
// check whose entry the log would not show.
inline bool settled_without_text(predicate_result const& pr, tool_level tl, check_type ct, char const* file,
                                 std::size_t line)
{
    return fast_pass(pr.p_predicate_value) || report_unless_logged(pr, file, line, tl, ct);
}

// The source texts of a check's operands, in order (unused entries are null).
struct arg_descriptions {
    static std::size_t const max_args = 9;
    char const* names[max_args];
};

// ---- VARNO_L(P)

// The full paths of the checks are compiled in the library, each taking its operands without
// their types (operand_ref), so that a test file compiles no report for any check; they are cold,
// so that a loop of passing checks keeps its registers for itself.
#define VARNO_TEST_FULL_PATH [[gnu::cold]] VARNO_TEST_DECL

// A plain truth value goes by value, so that the passing path needs no copy of it in memory.
VARNO_TEST_FULL_PATH void report_pred(tool_level tl, predicate_result const& pr, char const* descr,
                                      char const* file, std::size_t line);
VARNO_TEST_FULL_PATH void report_pred(tool_level tl, bool passed, char const* descr, char const* file,
                                      std::size_t line);

template <typename Predicate>
inline void check_pred(tool_level tl, Predicate const& p, char const* descr, char const* file,
                       std::size_t line)
{
    if (!fast_pass(!!p))
        report_pred(tl, as_result(p), descr, file, line);
}

// ---- VARNO_L_EQUAL(L, R)

template <typename T, typename CharT>
using is_c_string = std::integral_constant<bool, std::is_same<std::decay_t<T>, CharT*>::value ||
                                                     std::is_same<std::decay_t<T>, CharT const*>::value>;

// ---- Comparisons: VARNO_L(a OP b) decomposed, VARNO_L_NE/_LT/_LE/_GT/_GE(L, R), VARNO_L_FALSE(P)

enum class relation { equal, not_equal, less, less_equal, greater, greater_equal };

// The operator's text ("==", "<", ...) and the relation that holds when it does not.
VARNO_TEST_DECL char const* relation_text(relation r);
VARNO_TEST_DECL relation negation(relation r);

// Orders two C strings by their characters; a null pointer comes before every string and is
// equal only to another null pointer.
VARNO_TEST_DECL int compare_c_strings(char const* left, char const* right);
VARNO_TEST_DECL int compare_c_strings(wchar_t const* left, wchar_t const* right);

// The comparisons are written inside the library's templates, so a warning about them (a signed
// and an unsigned operand above all, as in `v.size() == 3`) would point into this header rather
// than at the test's line, and would come even where the same comparison written by hand gives
// none. Their results are exactly those of the comparison as written.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif

template <relation R, typename Left, typename Right>
inline decltype(auto) compare_as_written(Left const& left, Right const& right)
{
    if constexpr (R == relation::equal)
        return left == right;
    else if constexpr (R == relation::not_equal)
        return left != right;
    else if constexpr (R == relation::less)
        return left < right;
    else if constexpr (R == relation::less_equal)
        return left <= right;
    else if constexpr (R == relation::greater)
        return left > right;
    else
        return left >= right;
}

// Equality as the assertion tools see it: C strings (narrow or wide) compare by their characters.
template <typename Left, typename Right> inline bool equal_values(Left const& left, Right const& right)
{
    if constexpr (is_c_string<Left, char>::value && is_c_string<Right, char>::value)
        return equal_impl(left, right).p_predicate_value;
    else if constexpr (is_c_string<Left, wchar_t>::value && is_c_string<Right, wchar_t>::value)
        return equal_impl(left, right).p_predicate_value;
    else
        return static_cast<bool>(left == right);
}

// The relation between two operands of VARNO_L_NE and its siblings: C strings by their
// characters, like VARNO_L_EQUAL, everything else as written.
template <relation R, typename Left, typename Right> inline bool holds(Left const& left, Right const& right)
{
    constexpr bool narrow = is_c_string<Left, char>::value && is_c_string<Right, char>::value;
    constexpr bool wide = is_c_string<Left, wchar_t>::value && is_c_string<Right, wchar_t>::value;
    if constexpr (narrow || wide)
        return compare_as_written<R>(compare_c_strings(left, right), 0);
    else
        return static_cast<bool>(compare_as_written<R>(left, right));
}

// The outcome of a decomposed comparison: its truth value, or the predicate_result that a
// comparison operator of the test program returned, with its message.
template <typename Outcome>
using outcome_type =
    std::conditional_t<std::is_same<std::decay_t<Outcome>, predicate_result>::value, predicate_result, bool>;

// `a OP b` of VARNO_L(a OP b), evaluated once, its operands kept by reference for the report.
template <typename Left, typename Right, relation R> struct binary_expression {
    Left const& left;
    Right const& right;
    outcome_type<decltype(compare_as_written<R>(std::declval<Left const&>(), std::declval<Right const&>()))>
        outcome;

    // An expression the decomposition does not take (`a == b && c`) is evaluated as written.
    explicit operator bool() const { return !!outcome; }
};

// The first operand of VARNO_L(expr): `expression_start() <= a == b` groups as
// `(expression_start() <= a) == b`, since <= binds more tightly than == and != and as tightly
// as < and >, leftmost first; every operator that binds less tightly (&&, ||, ?:) sees the
// operand through its truth value, so that `a && b` keeps its short circuit.
//
// The comparisons are members for a temporary (&&): a program's own unconstrained operator
// template (`template <class S> bool operator==(S const&, json_pointer const&)`) matches the
// captured operand as well, and binding the temporary to an rvalue reference is the better match
// than its `S const&`, so that the comparison here is chosen, not the program's.
template <typename Left> struct expression_lhs {
    Left const& value;

    template <typename Right> binary_expression<Left, Right, relation::equal> operator==(Right const& r) &&
    {
        return {value, r, value == r};
    }
    template <typename Right>
    binary_expression<Left, Right, relation::not_equal> operator!=(Right const& r) &&
    {
        return {value, r, value != r};
    }
    template <typename Right> binary_expression<Left, Right, relation::less> operator<(Right const& r) &&
    {
        return {value, r, value < r};
    }
    template <typename Right>
    binary_expression<Left, Right, relation::less_equal> operator<=(Right const& r) &&
    {
        return {value, r, value <= r};
    }
    template <typename Right> binary_expression<Left, Right, relation::greater> operator>(Right const& r) &&
    {
        return {value, r, value > r};
    }
    template <typename Right>
    binary_expression<Left, Right, relation::greater_equal> operator>=(Right const& r) &&
    {
        return {value, r, value >= r};
    }

    explicit operator bool() const { return static_cast<bool>(value); }
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Taken as a temporary for the same reason: a program's `template <class S> bool
// operator<=(S const&, T const&)` must not take the place of this one.
struct expression_start {};
template <typename Left> inline expression_lhs<Left> operator<=(expression_start&&, Left const& left)
{
    return {left};
}

// Whether a failed single value adds to the entry: a value of a class with a text of its own
// (an operator<< or a print_log_value specialisation). A false bool, a zero, a null pointer or
// an empty optional says nothing that the failure does not.
// (Short-circuited, so that a value of a built-in type asks nothing of its stream operators.)
template <typename T>
using shows_single_value =
    std::conjunction<std::is_class<T>, std::negation<std::is_same<T, predicate_result>>,
                     std::disjunction<is_streamable<T>, std::negation<uses_general_form<T>>>>;

// Reports a failed comparison (or a passed one whose entry the log shows): the expression as
// written and, when failed, both values with the relation `shown` between them.
VARNO_TEST_FULL_PATH void report_comparison(predicate_result const& pr, tool_level tl, operand_ref left,
                                            operand_ref right, relation shown, char const* descr,
                                            char const* file, std::size_t line);
VARNO_TEST_FULL_PATH void report_comparison(bool passed, tool_level tl, operand_ref left, operand_ref right,
                                            relation shown, char const* descr, char const* file,
                                            std::size_t line);

// A single value that failed (or passed where the log shows it): the expression and the value.
VARNO_TEST_FULL_PATH void report_single_value(bool passed, tool_level tl, operand_ref value,
                                              char const* descr, char const* file, std::size_t line);

// A check of an expression reported by its text alone.
VARNO_TEST_FULL_PATH void report_expression(bool passed, tool_level tl, char const* descr, char const* file,
                                            std::size_t line);
VARNO_TEST_FULL_PATH void report_expression(predicate_result const& pr, tool_level tl, char const* descr,
                                            char const* file, std::size_t line);

// The outcome of a comparison operator of the test program that returned a predicate_result,
// negated where asked, with its message.
VARNO_TEST_DECL predicate_result negated_outcome(predicate_result const& outcome, bool negated);

// The report of a decomposed comparison that did not pass the cheap way (given the outcome rather
// than the expression) so that its pass costs no more than VARNO_L_EQUAL's.
template <bool Negated, relation R, typename Left, typename Right>
[[gnu::noinline]] void report_binary(tool_level tl, Left const& left, Right const& right, bool outcome,
                                     char const* descr, char const* file, std::size_t line)
{
    report_comparison(Negated ? !outcome : outcome, tl, make_operand(left), make_operand(right),
                      Negated ? R : negation(R), descr, file, line);
}

// The same for a comparison operator of the test program that returned a predicate_result: its
// message goes with the report.
template <bool Negated, relation R, typename Left, typename Right>
void report_binary(tool_level tl, Left const& left, Right const& right, predicate_result const& outcome,
                   char const* descr, char const* file, std::size_t line)
{
    report_comparison(negated_outcome(outcome, Negated), tl, make_operand(left), make_operand(right),
                      Negated ? R : negation(R), descr, file, line);
}

// VARNO_L(expr); `Negated` for VARNO_L_FALSE(expr), which holds when expr does not.
template <bool Negated, typename Left, typename Right, relation R>
inline void check_expression(tool_level tl, binary_expression<Left, Right, R> const& e, char const* descr,
                             char const* file, std::size_t line)
{
    if (!fast_pass(Negated ? !e.outcome : !!e.outcome))
        report_binary<Negated, R>(tl, e.left, e.right, e.outcome, descr, file, line);
}

template <bool Negated, typename Value>
inline void check_expression(tool_level tl, expression_lhs<Value> const& e, char const* descr,
                             char const* file, std::size_t line)
{
    if constexpr (std::is_same<Value, predicate_result>::value) {
        if (!Negated)
            return check_pred(tl, e.value, descr, file, line);
        if (fast_pass(!e.value))
            return;
        report_expression(negated_outcome(e.value, true), tl, descr, file, line);
    } else {
        bool const passed = Negated ? !e.value : !!e.value;
        if (fast_pass(passed))
            return;
        if constexpr (shows_single_value<Value>::value)
            report_single_value(passed, tl, make_operand(e.value), descr, file, line);
        else
            report_expression(passed, tl, descr, file, line);
    }
}

// An expression the decomposition does not take (`a && b`, `c ? x : y`): its truth value.
template <bool Negated, typename Value>
inline void check_expression(tool_level tl, Value const& value, char const* descr, char const* file,
                             std::size_t line)
{
    if constexpr (!Negated) {
        check_pred(tl, value, descr, file, line);
    } else {
        bool const passed = !value;
        if (!fast_pass(passed))
            report_expression(passed, tl, descr, file, line);
    }
}

// VARNO_L_NE(L, R) and its siblings.
template <relation R, typename Left, typename Right>
inline void check_relation(tool_level tl, Left const& left, Right const& right, char const* descr,
                           char const* file, std::size_t line)
{
    bool const passed = holds<R>(left, right);
    if (!fast_pass(passed))
        report_comparison(passed, tl, make_operand(left), make_operand(right), negation(R), descr, file,
                          line);
}

VARNO_TEST_FULL_PATH void report_equal(bool passed, tool_level tl, operand_ref left, operand_ref right,
                                       char const* left_descr, char const* right_descr, char const* file,
                                       std::size_t line);

template <typename Left, typename Right>
inline void check_equal(tool_level tl, Left const& left, Right const& right, char const* left_descr,
                        char const* right_descr, char const* file, std::size_t line)
{
    bool const passed = equal_values(left, right);
    if (!fast_pass(passed))
        report_equal(passed, tl, make_operand(left), make_operand(right), left_descr, right_descr, file,
                     line);
}

// ---- VARNO_L_CLOSE(L, R, tolerance_percent) and VARNO_L_SMALL(V, tolerance)

VARNO_TEST_FULL_PATH void report_close(bool passed, tool_level tl, operand_ref left, operand_ref right,
                                       operand_ref tolerance, char const* left_descr, char const* right_descr,
                                       char const* toler_descr, char const* file, std::size_t line);

template <typename Left, typename Right, typename Tolerance>
inline void check_close(tool_level tl, Left const& left, Right const& right, Tolerance const& tolerance,
                        char const* left_descr, char const* right_descr, char const* toler_descr,
                        char const* file, std::size_t line)
{
    bool const passed = test_tools::check_is_close(left, right, tolerance);
    if (!fast_pass(passed))
        report_close(passed, tl, make_operand(left), make_operand(right), make_operand(tolerance), left_descr,
                     right_descr, toler_descr, file, line);
}

VARNO_TEST_FULL_PATH void report_small(bool passed, tool_level tl, operand_ref value, operand_ref tolerance,
                                       char const* value_descr, char const* toler_descr, char const* file,
                                       std::size_t line);

template <typename Value, typename Tolerance>
inline void check_small(tool_level tl, Value const& value, Tolerance const& tolerance,
                        char const* value_descr, char const* toler_descr, char const* file, std::size_t line)
{
    bool const passed = test_tools::check_is_small(value, tolerance);
    if (!fast_pass(passed))
        report_small(passed, tl, make_operand(value), make_operand(tolerance), value_descr, toler_descr, file,
                     line);
}

// ---- VARNO_L_BITWISE_EQUAL(L, R)

// The bits of an integer or enumerator, limited to its own width: its value in the unsigned type of
// that width, widened with zeros.
template <typename T> inline unsigned long long bit_pattern(T const& v)
{
    using U = std::remove_cv_t<T>;
    static_assert(std::is_integral<U>::value || std::is_enum<U>::value, "bitwise comparison takes integers");
    static_assert(sizeof(U) <= sizeof(unsigned long long),
                  "bitwise comparison takes at most 64-bit integers");
    if constexpr (std::is_enum<U>::value)
        return bit_pattern(static_cast<std::underlying_type_t<U>>(v));
    else if constexpr (std::is_same<U, bool>::value)
        return v ? 1u : 0u;
    else
        return static_cast<std::make_unsigned_t<U>>(v);
}

// The predicate's message names the differing bit positions (0 is the least significant bit)
// and, when the operands' widths differ, both widths.
VARNO_TEST_DECL void describe_bit_mismatch(predicate_result& pr, unsigned long long left,
                                           std::size_t left_bits, unsigned long long right,
                                           std::size_t right_bits);

// Reports a bitwise comparison that did not pass the cheap way; the operands' sizes are in bytes.
VARNO_TEST_FULL_PATH void report_bitwise_equal(bool passed, tool_level tl, unsigned long long left,
                                               std::size_t left_size, unsigned long long right,
                                               std::size_t right_size, char const* left_descr,
                                               char const* right_descr, char const* file, std::size_t line);

template <typename Left, typename Right>
inline void check_bitwise_equal(tool_level tl, Left const& left, Right const& right, char const* left_descr,
                                char const* right_descr, char const* file, std::size_t line)
{
    bool const passed = sizeof(Left) == sizeof(Right) && bit_pattern(left) == bit_pattern(right);
    if (!fast_pass(passed))
        report_bitwise_equal(passed, tl, bit_pattern(left), sizeof(Left), bit_pattern(right), sizeof(Right),
                             left_descr, right_descr, file, line);
}

// ---- VARNO_L_PREDICATE(P, (a, b, ...))

VARNO_TEST_FULL_PATH void report_predicate(predicate_result const& pr, tool_level tl, char const* pred_descr,
                                           arg_descriptions const& descrs, char const* file, std::size_t line,
                                           operand_ref const* args, std::size_t count);

template <typename... Args>
void report_predicate(predicate_result const& pr, tool_level tl, char const* pred_descr,
                      arg_descriptions const& descrs, char const* file, std::size_t line, Args const&... args)
{
    static_assert(sizeof...(Args) <= arg_descriptions::max_args, "too many predicate arguments");
    operand_ref const operands[sizeof...(Args) + 1] = {make_operand(args)..., operand_ref{}};
    report_predicate(pr, tl, pred_descr, descrs, file, line, operands, sizeof...(Args));
}

template <typename Predicate, typename... Args>
inline void check_predicate(tool_level tl, char const* pred_descr, arg_descriptions const& descrs,
                            char const* file, std::size_t line, Predicate&& pred, Args&&... args)
{
    auto&& outcome = pred(args...);
    if (!fast_pass(!!outcome))
        report_predicate(as_result(outcome), tl, pred_descr, descrs, file, line, args...);
}

// ---- VARNO_L_EQUAL_COLLECTIONS(left_begin, left_end, right_begin, right_end)

VARNO_TEST_FULL_PATH void report_collections(predicate_result const& pr, tool_level tl,
                                             arg_descriptions const& descrs, char const* file,
                                             std::size_t line);
VARNO_TEST_FULL_PATH void report_collections(bool passed, tool_level tl, arg_descriptions const& descrs,
                                             char const* file, std::size_t line);

// The pieces of the predicate's message, compiled in the library: "mismatch at position 1 [2 != 5]"
// and "sizes differ [3 != 4]", each after `separator`.
VARNO_TEST_DECL void describe_element_mismatch(std::ostream& msg, char const* separator, std::size_t pos,
                                               operand_ref left, operand_ref right);
VARNO_TEST_DECL void describe_size_difference(std::ostream& msg, char const* separator, std::size_t left_size,
                                              std::size_t right_size);

// Goes on from the first mismatch at `pos`; the predicate's message names every mismatching
// position with both values and, when the lengths differ, both lengths.
template <typename LeftIter, typename LeftEnd, typename RightIter, typename RightEnd>
void report_collection_mismatch(tool_level tl, std::size_t pos, LeftIter left, LeftEnd left_end,
                                RightIter right, RightEnd right_end, arg_descriptions const& descrs,
                                char const* file, std::size_t line)
{
    predicate_result pr(false);
    if (report_unless_logged(pr, file, line, tl, CHECK_EQUAL_COLL))
        return;
    std::ostream& msg = pr.message().stream();
    char const* separator = "";
    for (; left != left_end && right != right_end; ++left, ++right, ++pos) {
        if (equal_values(*left, *right))
            continue;
        describe_element_mismatch(msg, separator, pos, make_operand(*left), make_operand(*right));
        separator = "; ";
    }
    if (left != left_end || right != right_end) {
        std::size_t left_size = pos;
        std::size_t right_size = pos;
        for (; left != left_end; ++left)
            ++left_size;
        for (; right != right_end; ++right)
            ++right_size;
        describe_size_difference(msg, separator, left_size, right_size);
    }
    report_collections(pr, tl, descrs, file, line);
}

template <typename LeftIter, typename LeftEnd, typename RightIter, typename RightEnd>
inline void check_equal_collections(tool_level tl, LeftIter left, LeftEnd left_end, RightIter right,
                                    RightEnd right_end, arg_descriptions const& descrs, char const* file,
                                    std::size_t line)
{
    std::size_t pos = 0;
    for (; left != left_end && right != right_end; ++left, ++right, ++pos) {
        if (!equal_values(*left, *right))
            return report_collection_mismatch(tl, pos, left, left_end, right, right_end, descrs, file, line);
    }
    if (left != left_end || right != right_end)
        return report_collection_mismatch(tl, pos, left, left_end, right, right_end, descrs, file, line);
    if (!fast_pass(true))
        report_collections(true, tl, descrs, file, line);
}

// ---- The exception checks

// Each of these is called inside a catch handler and describes the exception being handled by
// its type and, for a std::exception, its what() quoted: std::out_of_range "index 7". An
// exception by which the framework itself ends a test case (a failed requirement inside the
// statement, a thread's cancellation) is never taken for the statement's own: it is thrown on.

// The type that VARNO_L_THROW and its siblings catch for an exception type E written as a type
// (`std::out_of_range`) or as a reference to one (`json::out_of_range&`, `E const&`): a
// reference to const E.
template <typename E> using caught_exception = std::remove_cv_t<std::remove_reference_t<E>> const&;

// Writes the exception being handled (called inside a catch handler): its type as the source
// would spell it and, for a std::exception, its what() quoted.
VARNO_TEST_DECL void describe_current_exception(std::ostream& out);

// A failed VARNO_L_NO_THROW: "exception thrown by S: T "what"".
VARNO_TEST_DECL void report_unexpected_exception(tool_level tl, char const* statement, char const* file,
                                                 std::size_t line);

// VARNO_L_THROW and its siblings met an exception of another type than E:
// "exception E is expected, but T "what" is thrown".
VARNO_TEST_DECL void report_other_exception(tool_level tl, char const* expected_type, char const* file,
                                            std::size_t line);

// VARNO_L_EXCEPTION's predicate rejected the exception: "incorrect exception E is caught: T "what"".
VARNO_TEST_DECL void report_rejected_exception(tool_level tl, char const* expected_type, char const* file,
                                               std::size_t line);

// VARNO_L_THROW_MESSAGE caught an E: passes when its what() is `expected`.
VARNO_TEST_DECL void report_exception_message(tool_level tl, char const* expected_type, char const* what,
                                              const_string expected, char const* file, std::size_t line);

// VARNO_L_THROW and VARNO_L_EXCEPTION: "exception E is thrown" (or "caught", the text `seen_as`)
// when it was, "exception E is expected" when nothing was.
VARNO_TEST_DECL void report_expected_exception(tool_level tl, bool seen, char const* expected_type,
                                               char const* seen_as, char const* file, std::size_t line);

// VARNO_L_NO_THROW's statement threw nothing: "no exception thrown by S".
VARNO_TEST_DECL void report_no_exception(tool_level tl, char const* statement, char const* file,
                                         std::size_t line);

// VARNO_L_ANY_THROW caught something (passes, unless it is the framework's own), or nothing.
VARNO_TEST_DECL void report_any_exception(tool_level tl, bool thrown, char const* statement, char const* file,
                                          std::size_t line);

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// ---- Preprocessor helpers

#include <varno/test/detail/preprocessor.hpp>
#define VARNO_TEST_PP_IDENTITY(...) __VA_ARGS__

// The number of arguments, 1 to 9.
#define VARNO_TEST_PP_NARGS(...) VARNO_TEST_PP_NARGS_(__VA_ARGS__, 9, 8, 7, 6, 5, 4, 3, 2, 1, )
#define VARNO_TEST_PP_NARGS_(a1, a2, a3, a4, a5, a6, a7, a8, a9, n, ...) n

// Each argument stringized: (a, b) gives "a", "b".
#define VARNO_TEST_PP_STRINGIZE_EACH(...)                                                                    \
    VARNO_TEST_PP_CAT(VARNO_TEST_PP_STRINGIZE_EACH_, VARNO_TEST_PP_NARGS(__VA_ARGS__))(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_1(a) #a
#define VARNO_TEST_PP_STRINGIZE_EACH_2(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_1(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_3(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_2(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_4(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_3(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_5(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_4(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_6(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_5(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_7(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_6(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_8(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_7(__VA_ARGS__)
#define VARNO_TEST_PP_STRINGIZE_EACH_9(a, ...) #a, VARNO_TEST_PP_STRINGIZE_EACH_8(__VA_ARGS__)

#define VARNO_TEST_TT_ ::varno::test_tools::tt_detail

// ---- The shapes of the checks, parameterised by tool level

// A check whose description is the message M (a << chain), composed only when the log shows it.
#define VARNO_TEST_TOOL_MESSAGE_(TL, CT, P, M)                                                               \
    do {                                                                                                     \
        ::varno::test_tools::predicate_result const varno_test_result_ = VARNO_TEST_TT_::as_result(P);       \
        if (VARNO_TEST_TT_::settled_without_text(varno_test_result_, VARNO_TEST_TT_::TL, VARNO_TEST_TT_::CT, \
                                                 __FILE__, __LINE__))                                        \
            break;                                                                                           \
        ::varno::wrap_stringstream varno_test_descr_;                                                        \
        varno_test_descr_ << M;                                                                              \
        VARNO_TEST_TT_::check_impl(varno_test_result_, varno_test_descr_, __FILE__, __LINE__,                \
                                   VARNO_TEST_TT_::TL, VARNO_TEST_TT_::CT, 0);                               \
    } while (false)

#define VARNO_TEST_TOOL_EQUAL_(TL, L, R, LD, RD)                                                             \
    VARNO_TEST_TT_::check_equal(VARNO_TEST_TT_::TL, (L), (R), LD, RD, __FILE__, __LINE__)

#define VARNO_TEST_TOOL_CLOSE_(TL, L, R, T, LD, RD, TD)                                                      \
    VARNO_TEST_TT_::check_close(VARNO_TEST_TT_::TL, (L), (R), (T), LD, RD, TD, __FILE__, __LINE__)

#define VARNO_TEST_TOOL_SMALL_(TL, V, T, VD, TD)                                                             \
    VARNO_TEST_TT_::check_small(VARNO_TEST_TT_::TL, (V), (T), VD, TD, __FILE__, __LINE__)

#define VARNO_TEST_TOOL_BITWISE_EQUAL_(TL, L, R, LD, RD)                                                     \
    VARNO_TEST_TT_::check_bitwise_equal(VARNO_TEST_TT_::TL, (L), (R), LD, RD, __FILE__, __LINE__)

#define VARNO_TEST_TOOL_PREDICATE_(TL, P, ARGS, PD)                                                          \
    VARNO_TEST_TT_::check_predicate(VARNO_TEST_TT_::TL, PD,                                                  \
                                    VARNO_TEST_TT_::arg_descriptions{{VARNO_TEST_PP_STRINGIZE_EACH ARGS}},   \
                                    __FILE__, __LINE__, P, VARNO_TEST_PP_IDENTITY ARGS)

#define VARNO_TEST_TOOL_EQUAL_COLLECTIONS_(TL, LB, LE, RB, RE, ...)                                          \
    VARNO_TEST_TT_::check_equal_collections(VARNO_TEST_TT_::TL, (LB), (LE), (RB), (RE),                      \
                                            VARNO_TEST_TT_::arg_descriptions{{__VA_ARGS__}}, __FILE__,       \
                                            __LINE__)

// The handler after the catch of an E: another exception fails the check at its level, and the
// enclosing do-while ends there.
#define VARNO_TEST_CATCH_OTHER_(TL, ED)                                                                      \
    catch (...)                                                                                              \
    {                                                                                                        \
        VARNO_TEST_TT_::report_other_exception(VARNO_TEST_TT_::TL, ED, __FILE__, __LINE__);                  \
        break;                                                                                               \
    }

#define VARNO_TEST_TOOL_THROW_(TL, S, E, ED)                                                                 \
    do {                                                                                                     \
        bool varno_test_thrown_ = false;                                                                     \
        try {                                                                                                \
            S;                                                                                               \
        } catch (VARNO_TEST_TT_::caught_exception<E>) {                                                      \
            varno_test_thrown_ = true;                                                                       \
        }                                                                                                    \
        VARNO_TEST_CATCH_OTHER_(TL, ED)                                                                      \
        VARNO_TEST_TT_::report_expected_exception(VARNO_TEST_TT_::TL, varno_test_thrown_, ED, "thrown",      \
                                                  __FILE__, __LINE__);                                       \
    } while (false)

#define VARNO_TEST_TOOL_THROW_MESSAGE_(TL, S, E, M, ED)                                                      \
    do {                                                                                                     \
        try {                                                                                                \
            S;                                                                                               \
        } catch (VARNO_TEST_TT_::caught_exception<E> varno_test_ex_) {                                       \
            VARNO_TEST_TT_::report_exception_message(VARNO_TEST_TT_::TL, ED, varno_test_ex_.what(), (M),     \
                                                     __FILE__, __LINE__);                                    \
            break;                                                                                           \
        }                                                                                                    \
        VARNO_TEST_CATCH_OTHER_(TL, ED)                                                                      \
        VARNO_TEST_TT_::report_expected_exception(VARNO_TEST_TT_::TL, false, ED, "thrown", __FILE__,         \
                                                  __LINE__);                                                 \
    } while (false)

#define VARNO_TEST_TOOL_ANY_THROW_(TL, S, SD)                                                                \
    do {                                                                                                     \
        try {                                                                                                \
            S;                                                                                               \
        } catch (...) {                                                                                      \
            VARNO_TEST_TT_::report_any_exception(VARNO_TEST_TT_::TL, true, SD, __FILE__, __LINE__);          \
            break;                                                                                           \
        }                                                                                                    \
        VARNO_TEST_TT_::report_any_exception(VARNO_TEST_TT_::TL, false, SD, __FILE__, __LINE__);             \
    } while (false)

#define VARNO_TEST_TOOL_NO_THROW_(TL, S, SD)                                                                 \
    do {                                                                                                     \
        try {                                                                                                \
            S;                                                                                               \
        } catch (...) {                                                                                      \
            VARNO_TEST_TT_::report_unexpected_exception(VARNO_TEST_TT_::TL, SD, __FILE__, __LINE__);         \
            break;                                                                                           \
        }                                                                                                    \
        VARNO_TEST_TT_::report_no_exception(VARNO_TEST_TT_::TL, SD, __FILE__, __LINE__);                     \
    } while (false)

#define VARNO_TEST_TOOL_EXCEPTION_(TL, S, E, P, ED)                                                          \
    do {                                                                                                     \
        bool varno_test_thrown_ = false;                                                                     \
        try {                                                                                                \
            S;                                                                                               \
        } catch (VARNO_TEST_TT_::caught_exception<E> varno_test_ex_) {                                       \
            if (!(P)(varno_test_ex_)) {                                                                      \
                VARNO_TEST_TT_::report_rejected_exception(VARNO_TEST_TT_::TL, ED, __FILE__, __LINE__);       \
                break;                                                                                       \
            }                                                                                                \
            varno_test_thrown_ = true;                                                                       \
        }                                                                                                    \
        VARNO_TEST_CATCH_OTHER_(TL, ED)                                                                      \
        VARNO_TEST_TT_::report_expected_exception(VARNO_TEST_TT_::TL, varno_test_thrown_, ED, "caught",      \
                                                  __FILE__, __LINE__);                                       \
    } while (false)

// VARNO_L(expr), VARNO_L_FALSE(expr): the expression decomposed where it is one comparison. The
// decomposition puts `expression_start() <=` before the expression, which a compiler would
// otherwise ask to parenthesise (`x <= a == b`): the grouping is the one intended.
#if defined(__GNUC__)
#define VARNO_TEST_DECOMPOSITION_BEGIN_                                                                      \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define VARNO_TEST_DECOMPOSITION_END_ _Pragma("GCC diagnostic pop")
#else
#define VARNO_TEST_DECOMPOSITION_BEGIN_
#define VARNO_TEST_DECOMPOSITION_END_
#endif

#define VARNO_TEST_TOOL_EXPRESSION_(TL, NEGATED, ED, ...)                                                    \
    do {                                                                                                     \
        VARNO_TEST_DECOMPOSITION_BEGIN_                                                                      \
        VARNO_TEST_TT_::check_expression<NEGATED>(VARNO_TEST_TT_::TL,                                        \
                                                  (VARNO_TEST_TT_::expression_start() <= __VA_ARGS__), ED,   \
                                                  __FILE__, __LINE__);                                       \
        VARNO_TEST_DECOMPOSITION_END_                                                                        \
    } while (false)

#define VARNO_TEST_TOOL_RELATION_(TL, REL, OP, L, R)                                                         \
    VARNO_TEST_TT_::check_relation<VARNO_TEST_TT_::relation::REL>(VARNO_TEST_TT_::TL, (L), (R),              \
                                                                  #L " " #OP " " #R, __FILE__, __LINE__)

// ---- The checks at the warning, check and requirement levels

// The whole expression as written (commas inside braces and template arguments included). One
// comparison `a OP b` fails with both values and the relation that holds between them:
// "check v.size() == 3 failed [2 != 3]", "check a < b failed [5 >= 3]"; a single value of a class
// with a text of its own fails with that text: "check st failed [busy]". Anything else (a && b,
// a ternary) is reported by its text alone. Operands are evaluated once, with the meaning the
// expression has when written by hand (C strings compare as pointers here).
#define VARNO_WARN(...) VARNO_TEST_TOOL_EXPRESSION_(WARN, false, #__VA_ARGS__, __VA_ARGS__)
#define VARNO_CHECK(...) VARNO_TEST_TOOL_EXPRESSION_(CHECK, false, #__VA_ARGS__, __VA_ARGS__)
#define VARNO_REQUIRE(...) VARNO_TEST_TOOL_EXPRESSION_(REQUIRE, false, #__VA_ARGS__, __VA_ARGS__)

// The expression must be false: "check !(a == b) failed [3 == 3]".
#define VARNO_WARN_FALSE(...) VARNO_TEST_TOOL_EXPRESSION_(WARN, true, "!(" #__VA_ARGS__ ")", __VA_ARGS__)
#define VARNO_CHECK_FALSE(...) VARNO_TEST_TOOL_EXPRESSION_(CHECK, true, "!(" #__VA_ARGS__ ")", __VA_ARGS__)
#define VARNO_REQUIRE_FALSE(...)                                                                             \
    VARNO_TEST_TOOL_EXPRESSION_(REQUIRE, true, "!(" #__VA_ARGS__ ")", __VA_ARGS__)

// The relations beside VARNO_L_EQUAL, C strings compared by their characters like it:
// "check a != b failed [1 == 1]", "check a < b failed [5 >= 3]".
#define VARNO_WARN_NE(L, R) VARNO_TEST_TOOL_RELATION_(WARN, not_equal, !=, L, R)
#define VARNO_CHECK_NE(L, R) VARNO_TEST_TOOL_RELATION_(CHECK, not_equal, !=, L, R)
#define VARNO_REQUIRE_NE(L, R) VARNO_TEST_TOOL_RELATION_(REQUIRE, not_equal, !=, L, R)
#define VARNO_WARN_LT(L, R) VARNO_TEST_TOOL_RELATION_(WARN, less, <, L, R)
#define VARNO_CHECK_LT(L, R) VARNO_TEST_TOOL_RELATION_(CHECK, less, <, L, R)
#define VARNO_REQUIRE_LT(L, R) VARNO_TEST_TOOL_RELATION_(REQUIRE, less, <, L, R)
#define VARNO_WARN_LE(L, R) VARNO_TEST_TOOL_RELATION_(WARN, less_equal, <=, L, R)
#define VARNO_CHECK_LE(L, R) VARNO_TEST_TOOL_RELATION_(CHECK, less_equal, <=, L, R)
#define VARNO_REQUIRE_LE(L, R) VARNO_TEST_TOOL_RELATION_(REQUIRE, less_equal, <=, L, R)
#define VARNO_WARN_GT(L, R) VARNO_TEST_TOOL_RELATION_(WARN, greater, >, L, R)
#define VARNO_CHECK_GT(L, R) VARNO_TEST_TOOL_RELATION_(CHECK, greater, >, L, R)
#define VARNO_REQUIRE_GT(L, R) VARNO_TEST_TOOL_RELATION_(REQUIRE, greater, >, L, R)
#define VARNO_WARN_GE(L, R) VARNO_TEST_TOOL_RELATION_(WARN, greater_equal, >=, L, R)
#define VARNO_CHECK_GE(L, R) VARNO_TEST_TOOL_RELATION_(CHECK, greater_equal, >=, L, R)
#define VARNO_REQUIRE_GE(L, R) VARNO_TEST_TOOL_RELATION_(REQUIRE, greater_equal, >=, L, R)

#define VARNO_WARN_MESSAGE(P, M) VARNO_TEST_TOOL_MESSAGE_(WARN, CHECK_MSG, P, M)
#define VARNO_CHECK_MESSAGE(P, M) VARNO_TEST_TOOL_MESSAGE_(CHECK, CHECK_MSG, P, M)
#define VARNO_REQUIRE_MESSAGE(P, M) VARNO_TEST_TOOL_MESSAGE_(REQUIRE, CHECK_MSG, P, M)

#define VARNO_WARN_EQUAL(L, R) VARNO_TEST_TOOL_EQUAL_(WARN, L, R, #L, #R)
#define VARNO_CHECK_EQUAL(L, R) VARNO_TEST_TOOL_EQUAL_(CHECK, L, R, #L, #R)
#define VARNO_REQUIRE_EQUAL(L, R) VARNO_TEST_TOOL_EQUAL_(REQUIRE, L, R, #L, #R)

#define VARNO_WARN_CLOSE(L, R, T) VARNO_TEST_TOOL_CLOSE_(WARN, L, R, T, #L, #R, #T)
#define VARNO_CHECK_CLOSE(L, R, T) VARNO_TEST_TOOL_CLOSE_(CHECK, L, R, T, #L, #R, #T)
#define VARNO_REQUIRE_CLOSE(L, R, T) VARNO_TEST_TOOL_CLOSE_(REQUIRE, L, R, T, #L, #R, #T)

#define VARNO_WARN_SMALL(V, T) VARNO_TEST_TOOL_SMALL_(WARN, V, T, #V, #T)
#define VARNO_CHECK_SMALL(V, T) VARNO_TEST_TOOL_SMALL_(CHECK, V, T, #V, #T)
#define VARNO_REQUIRE_SMALL(V, T) VARNO_TEST_TOOL_SMALL_(REQUIRE, V, T, #V, #T)

// Integers (or enumerators) of the same width with the same bits. The message names the differing
// bit positions, 0 being the least significant: "differing bit positions: 0, 3", after
// "operand sizes differ: 8 bits != 32 bits; " when the widths differ.
#define VARNO_WARN_BITWISE_EQUAL(L, R) VARNO_TEST_TOOL_BITWISE_EQUAL_(WARN, L, R, #L, #R)
#define VARNO_CHECK_BITWISE_EQUAL(L, R) VARNO_TEST_TOOL_BITWISE_EQUAL_(CHECK, L, R, #L, #R)
#define VARNO_REQUIRE_BITWISE_EQUAL(L, R) VARNO_TEST_TOOL_BITWISE_EQUAL_(REQUIRE, L, R, #L, #R)

// ARGS is a parenthesised list of 1 to 9 arguments: VARNO_CHECK_PREDICATE(is_odd, (a)). The
// arguments' descriptions are their text after macro expansion.
#define VARNO_WARN_PREDICATE(P, ARGS) VARNO_TEST_TOOL_PREDICATE_(WARN, P, ARGS, #P)
#define VARNO_CHECK_PREDICATE(P, ARGS) VARNO_TEST_TOOL_PREDICATE_(CHECK, P, ARGS, #P)
#define VARNO_REQUIRE_PREDICATE(P, ARGS) VARNO_TEST_TOOL_PREDICATE_(REQUIRE, P, ARGS, #P)

// Two ranges with equal elements in the same order, walked once (input iterators will do). The
// message names every mismatch and a difference in length, separated by "; ":
// "mismatch at position 1 [2 != 5]; sizes differ [3 != 4]".
#define VARNO_WARN_EQUAL_COLLECTIONS(LB, LE, RB, RE)                                                         \
    VARNO_TEST_TOOL_EQUAL_COLLECTIONS_(WARN, LB, LE, RB, RE, #LB, #LE, #RB, #RE)
#define VARNO_CHECK_EQUAL_COLLECTIONS(LB, LE, RB, RE)                                                        \
    VARNO_TEST_TOOL_EQUAL_COLLECTIONS_(CHECK, LB, LE, RB, RE, #LB, #LE, #RB, #RE)
#define VARNO_REQUIRE_EQUAL_COLLECTIONS(LB, LE, RB, RE)                                                      \
    VARNO_TEST_TOOL_EQUAL_COLLECTIONS_(REQUIRE, LB, LE, RB, RE, #LB, #LE, #RB, #RE)

// The statement S must throw an exception of type E (or derived from it). Entry texts:
// "exception E is thrown" when it did, "exception E is expected" when nothing was thrown,
// "exception E is expected, but T "what" is thrown" when another exception came (the check
// fails at its level and the test case goes on at WARN and CHECK).
#define VARNO_WARN_THROW(S, E) VARNO_TEST_TOOL_THROW_(WARN, S, E, #E)
#define VARNO_CHECK_THROW(S, E) VARNO_TEST_TOOL_THROW_(CHECK, S, E, #E)
#define VARNO_REQUIRE_THROW(S, E) VARNO_TEST_TOOL_THROW_(REQUIRE, S, E, #E)

// S must throw an E whose what() is the text M: "exception E is thrown with message "M"" when it
// did, "exception E is thrown with message "other", not "M"" when the text differs, and the
// texts of VARNO_L_THROW otherwise.
#define VARNO_WARN_THROW_MESSAGE(S, E, M) VARNO_TEST_TOOL_THROW_MESSAGE_(WARN, S, E, M, #E)
#define VARNO_CHECK_THROW_MESSAGE(S, E, M) VARNO_TEST_TOOL_THROW_MESSAGE_(CHECK, S, E, M, #E)
#define VARNO_REQUIRE_THROW_MESSAGE(S, E, M) VARNO_TEST_TOOL_THROW_MESSAGE_(REQUIRE, S, E, M, #E)

// S must throw something, of any type: "exception thrown by S" when it did,
// "no exception thrown by S" when it did not.
#define VARNO_WARN_ANY_THROW(S) VARNO_TEST_TOOL_ANY_THROW_(WARN, S, #S)
#define VARNO_CHECK_ANY_THROW(S) VARNO_TEST_TOOL_ANY_THROW_(CHECK, S, #S)
#define VARNO_REQUIRE_ANY_THROW(S) VARNO_TEST_TOOL_ANY_THROW_(REQUIRE, S, #S)

// The statement S must throw nothing. Entry texts: "no exception thrown by S" when it held,
// "exception thrown by S: T "what"" otherwise (the type, and what() for a std::exception).
#define VARNO_WARN_NO_THROW(S) VARNO_TEST_TOOL_NO_THROW_(WARN, S, #S)
#define VARNO_CHECK_NO_THROW(S) VARNO_TEST_TOOL_NO_THROW_(CHECK, S, #S)
#define VARNO_REQUIRE_NO_THROW(S) VARNO_TEST_TOOL_NO_THROW_(REQUIRE, S, #S)

// S must throw an E for which the predicate P(e) holds. Entry texts: "exception E is caught" when
// it held, "incorrect exception E is caught: T "what"" when P rejected it, and the texts of
// VARNO_L_THROW otherwise.
#define VARNO_WARN_EXCEPTION(S, E, P) VARNO_TEST_TOOL_EXCEPTION_(WARN, S, E, P, #E)
#define VARNO_CHECK_EXCEPTION(S, E, P) VARNO_TEST_TOOL_EXCEPTION_(CHECK, S, E, P, #E)
#define VARNO_REQUIRE_EXCEPTION(S, E, P) VARNO_TEST_TOOL_EXCEPTION_(REQUIRE, S, E, P, #E)

// ---- Messages, checkpoints and unconditional failures

// A message entry (shown at threshold "message" or lower); counts no assertion.
#define VARNO_MESSAGE(M) VARNO_TEST_TOOL_MESSAGE_(WARN, MSG_ONLY, false, M)

// Records where the test body is, for the report of an error caught later; counts no assertion.
#define VARNO_CHECKPOINT(M)                                                                                  \
    do {                                                                                                     \
        ::varno::wrap_stringstream varno_test_descr_;                                                        \
        varno_test_descr_ << M;                                                                              \
        VARNO_TEST_TT_::check_impl(false, varno_test_descr_, __FILE__, __LINE__, VARNO_TEST_TT_::WARN,       \
                                   VARNO_TEST_TT_::SET_CHECKPOINT, 0);                                       \
    } while (false)

// A failed check with the message M: VARNO_ERROR goes on, VARNO_FAIL ends the test case.
#define VARNO_ERROR(M) VARNO_TEST_TOOL_MESSAGE_(CHECK, CHECK_MSG, false, M)
#define VARNO_FAIL(M) VARNO_TEST_TOOL_MESSAGE_(REQUIRE, CHECK_MSG, false, M)

// True when the preprocessor symbol is defined (to anything, even nothing).
#define VARNO_IS_DEFINED(symbol)                                                                             \
    ::varno::test_tools::tt_detail::is_defined_impl(#symbol, VARNO_TEST_PP_STRINGIZE(= symbol))

#endif
