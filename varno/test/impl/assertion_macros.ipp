// The parts of the assertion forms that need no operand types: the message of a bitwise
// mismatch and the report of an exception that a statement was expected not to throw.
#ifndef VARNO_TEST_IMPL_ASSERTION_MACROS_IPP
#define VARNO_TEST_IMPL_ASSERTION_MACROS_IPP

#include <varno/test/assertion_macros.hpp>

#include <exception>

namespace varno {
namespace test_tools {
namespace tt_detail {

void describe_bit_mismatch(predicate_result& pr, unsigned long long left, std::size_t left_bits,
                           unsigned long long right, std::size_t right_bits)
{
    std::ostream& msg = pr.message().stream();
    char const* separator = "";
    if (left_bits != right_bits) {
        msg << "operand sizes differ: " << left_bits << " bits != " << right_bits << " bits";
        separator = "; ";
    }
    std::size_t const common_bits = left_bits < right_bits ? left_bits : right_bits;
    unsigned long long const differing = left ^ right;
    char const* list_separator = "differing bit positions: ";
    for (std::size_t pos = 0; pos < common_bits; ++pos) {
        if (((differing >> pos) & 1u) == 0)
            continue;
        msg << separator << list_separator << pos;
        separator = "";
        list_separator = ", ";
    }
}

void report_unexpected_exception(tool_level tl, char const* statement, char const* file, std::size_t line)
{
    predicate_result const failed(false);
    if (report_unless_logged(failed, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << "exception thrown by " << statement;
    try {
        throw;
    } catch (std::exception const& ex) {
        descr << ": " << ex.what();
    } catch (...) {
    }
    check_impl(failed, descr, file, line, tl, CHECK_MSG, 0);
}

} // namespace tt_detail
} // namespace test_tools
} // namespace varno

#endif
