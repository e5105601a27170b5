// The assertion engine: check levels and kinds, check_impl and the helpers that build its
// arguments. The user-facing assertion macros are built on it.
#ifndef VARNO_TEST_TEST_TOOLS_HPP
#define VARNO_TEST_TEST_TOOLS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/predicate_result.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {
namespace ut_detail {

enum tool_level { WARN = 0, CHECK = 1, REQUIRE = 2, PASS = 3 };

enum check_type {
    CHECK_PRED = 0,
    CHECK_MSG = 1,
    CHECK_EQUAL = 2,
    CHECK_CLOSE = 3,
    CHECK_SMALL = 4,
    CHECK_BITWISE_EQUAL = 5,
    MSG_ONLY = 6,
    SET_CHECKPOINT = 7,
    CHECK_PRED_WITH_ARGS = 8,
    CHECK_EQUAL_COLL = 9,
    // A check of an expression as written: one comparison with both operands' values and the
    // relation that actually holds between them, a single value, or neither.
    CHECK_EXPRESSION = 10,
    // A value checked against a matcher: the value's source text, and when failed its formatted
    // value with what the matcher says it is instead.
    CHECK_THAT = 11
};

// One operand of a check as its entry shows it: the source text and the formatted value, each
// empty where the entry has no use for it.
struct operand_text {
    const_string descr;
    const_string value;
};

// What one check's entry is made of, by role. Per kind of check:
//   CHECK_PRED, CHECK_MSG, MSG_ONLY, SET_CHECKPOINT: `descr` only;
//   CHECK_EQUAL, CHECK_BITWISE_EQUAL: the left and the right operand;
//   CHECK_CLOSE: left, right and the tolerance; CHECK_SMALL: the value and the tolerance;
//   CHECK_PRED_WITH_ARGS: `descr` (the predicate) and one operand per argument;
//   CHECK_EQUAL_COLL: four operands, the descriptions of left begin, left end, right begin and
//   right end;
//   CHECK_EXPRESSION: `descr` (the expression), and either no operand, one operand whose value is
//   shown, or two whose values are shown with `relation` between them;
//   CHECK_THAT: `descr` (the value as written) and, when failed, one operand whose value is shown
//   followed by `relation` (the matcher's text for a value that does not match).
// An operand the kind expects but the arguments lack reads as empty texts.
struct check_args {
    check_type type;
    const_string descr;
    operand_text const* operands;
    std::size_t operand_count;
    const_string relation;

    operand_text operand(std::size_t i) const
    {
        return operands != nullptr && i < operand_count ? operands[i] : operand_text();
    }
};

// Reports one check: counts its outcome, writes its log entry and, for a failed requirement,
// abandons the test case by throwing execution_aborted. The variadic arguments are all
// `char const*`, as the check type fixes them; a null one reads as an empty text.
VARNO_TEST_DECL void check_impl(predicate_result const& pr, wrap_stringstream& check_descr,
                                const_string file_name, std::size_t line_num, tool_level tl, check_type ct,
                                std::size_t num_of_args, ...);

// The same report for callers that hold the description as text and the variadic texts in an
// array, in the order check_impl takes them (null array or entries read as empty texts).
VARNO_TEST_DECL void check_impl_args(predicate_result const& pr, const_string check_descr,
                                     const_string file_name, std::size_t line_num, tool_level tl,
                                     check_type ct, std::size_t num_of_args, char const* const* args);

// The same report from arguments given by role; the assertion forms use this one.
VARNO_TEST_DECL void report_assertion(predicate_result const& pr, check_args const& args,
                                      const_string file_name, std::size_t line_num, tool_level tl);

// Whether the log would show the entry of a check with this outcome: the assertion forms compose
// descriptions and format operand values only then.
VARNO_TEST_DECL bool entry_is_logged(bool passed, tool_level tl, check_type ct);

// Reports a check whose entry the log would not show, without any text, and returns true (the
// outcome still counts and a failed requirement still aborts). Returns false and does nothing
// when the entry would be shown: the caller then composes the texts and reports the check.
VARNO_TEST_DECL bool report_unless_logged(predicate_result const& pr, const_string file_name,
                                          std::size_t line_num, tool_level tl, check_type ct);

VARNO_TEST_DECL predicate_result equal_impl(char const* left, char const* right);
VARNO_TEST_DECL predicate_result equal_impl(wchar_t const* left, wchar_t const* right);

VARNO_TEST_DECL bool is_defined_impl(const_string symbol_name, const_string symbol_value);

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
