// The assertion engine: check levels and kinds, check_impl and the helpers that build its
// arguments. The user-facing assertion macros are built on it.
#ifndef VARNO_TEST_TEST_TOOLS_HPP
#define VARNO_TEST_TEST_TOOLS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/predicate_result.hpp>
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

// The variadic arguments are all `char const*`, as the check type fixes them.
VARNO_TEST_DECL void check_impl(predicate_result const& pr, wrap_stringstream& check_descr, const_string file_name,
                                std::size_t line_num, tool_level tl, check_type ct, std::size_t num_of_args, ...);

VARNO_TEST_DECL predicate_result equal_impl(char const* left, char const* right);
VARNO_TEST_DECL predicate_result equal_impl(wchar_t const* left, wchar_t const* right);

VARNO_TEST_DECL bool is_defined_impl(const_string symbol_name, const_string symbol_value);

} // namespace tt_detail
} // namespace test_tools
} // namespace varno

#endif
