// Captured values: VARNO_TEST_CAPTURE(a, b, ...) shows "a := 3, b := "x"" with every failure from
// there to the end of the enclosing block, each value printed as a check's operand is.
//
// The capture is a context frame (test_context.hpp) that keeps the expressions by reference: they
// are evaluated and printed only when a failure inside the scope is logged, so a passing check
// pays nothing for them, and a failure shows the values they have at that moment.
#ifndef VARNO_TEST_TEST_CAPTURE_HPP
#define VARNO_TEST_TEST_CAPTURE_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/test_context.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace ut_detail {

// Writes the next name of the comma-separated source text `names` (commas inside brackets and
// quotes are kept), followed by " := ", after ", " unless it is the first; returns the rest.
VARNO_TEST_DECL char const* write_capture_name(std::ostream& output, char const* names, bool first);

template <typename... Values>
void write_captures(std::ostream& output, char const* names, Values const&... values)
{
    bool first = true;
    ((names = write_capture_name(output, names, first),
      test_tools::tt_detail::print_value_clean(output, values), first = false),
     ...);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#define VARNO_TEST_CAPTURE(...)                                                                              \
    auto const VARNO_TEST_CONTEXT_JOIN(varno_test_capture_, __LINE__) = VARNO_TEST_CONTEXT_WRITE_(           \
        ::varno::unit_test::ut_detail::write_captures(varno_context_output, #__VA_ARGS__, __VA_ARGS__))

#endif
