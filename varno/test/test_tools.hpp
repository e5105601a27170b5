// The assertion engine: check levels and kinds, check_impl and the helpers that build its
// arguments. The user-facing assertion macros are built on it.
#ifndef VARNO_TEST_TEST_TOOLS_HPP
#define VARNO_TEST_TEST_TOOLS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/predicate_result.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>

#include <cstddef>
#include <iosfwd>

namespace varno {
namespace test_tools {
namespace tt_detail {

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
    CHECK_EQUAL_COLL = 9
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

} // namespace tt_detail
} // namespace test_tools
} // namespace varno

#endif
