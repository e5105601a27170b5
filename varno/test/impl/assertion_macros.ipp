// The parts of the assertion forms that need no operand types: the texts of relations, the order
// of C strings, the message of a bitwise mismatch and the reports of the exception checks.
#ifndef VARNO_TEST_IMPL_ASSERTION_MACROS_IPP
#define VARNO_TEST_IMPL_ASSERTION_MACROS_IPP

#include <varno/test/assertion_macros.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

namespace varno {
namespace unit_test {
namespace ut_detail {

char const* relation_text(relation r)
{
    switch (r) {
    case relation::equal:
        return "==";
    case relation::not_equal:
        return "!=";
    case relation::less:
        return "<";
    case relation::less_equal:
        return "<=";
    case relation::greater:
        return ">";
    case relation::greater_equal:
        return ">=";
    }
    return "?";
}

relation negation(relation r)
{
    switch (r) {
    case relation::equal:
        return relation::not_equal;
    case relation::not_equal:
        return relation::equal;
    case relation::less:
        return relation::greater_equal;
    case relation::less_equal:
        return relation::greater;
    case relation::greater:
        return relation::less_equal;
    case relation::greater_equal:
        return relation::less;
    }
    return r;
}

int compare_c_strings(char const* left, char const* right)
{
    if (left && right)
        return std::strcmp(left, right);
    return (left ? 1 : 0) - (right ? 1 : 0);
}

int compare_c_strings(wchar_t const* left, wchar_t const* right)
{
    if (left && right)
        return std::wcscmp(left, right);
    return (left ? 1 : 0) - (right ? 1 : 0);
}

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

namespace {

// Throws on the exception being handled when it is one by which the framework ends a test case
// or the system a thread, not one that a statement under test threw of its own.
void rethrow_framework_exception()
{
    try {
        throw;
    } catch (execution_aborted const&) {
        throw;
    } catch (unit_test::test_aborted const&) {
        throw;
#if defined(__GLIBCXX__)
    } catch (abi::__forced_unwind&) {
        // libstdc++ unwinds a cancelled thread with this exception (only it declares the type):
        // swallowing it would end the process.
        throw;
#endif
    } catch (...) {
    }
}

// The type of the exception being handled, as the source would spell it.
void write_exception_type(std::ostream& out)
{
    std::type_info const* const type = abi::__cxa_current_exception_type();
    if (!type) {
        out << "unknown type";
        return;
    }
    int status = -1;
    std::unique_ptr<char, void (*)(void*)> const demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    out << (status == 0 && demangled ? demangled.get() : type->name());
}

} // namespace

void describe_current_exception(std::ostream& out)
{
    write_exception_type(out);
    try {
        throw;
    } catch (std::exception const& ex) {
        out << ' ';
        print_quoted(out, ex.what());
    } catch (...) {
    }
}

namespace {

// Reports a failed check whose text is `lead`, the exception being handled, then `tail`.
void report_failure_with_exception(tool_level tl, std::string const& lead, char const* tail, char const* file,
                                   std::size_t line)
{
    predicate_result const failed(false);
    if (report_unless_logged(failed, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << lead;
    describe_current_exception(descr.stream());
    descr << tail;
    check_impl(failed, descr, file, line, tl, CHECK_MSG, 0);
}

} // namespace

void report_unexpected_exception(tool_level tl, char const* statement, char const* file, std::size_t line)
{
    rethrow_framework_exception();
    report_failure_with_exception(tl, std::string("exception thrown by ") + statement + ": ", "", file, line);
}

void report_other_exception(tool_level tl, char const* expected_type, char const* file, std::size_t line)
{
    rethrow_framework_exception();
    report_failure_with_exception(tl, std::string("exception ") + expected_type + " is expected, but ",
                                  " is thrown", file, line);
}

void report_rejected_exception(tool_level tl, char const* expected_type, char const* file, std::size_t line)
{
    report_failure_with_exception(
        tl, std::string("incorrect exception ") + expected_type + " is caught: ", "", file, line);
}

void report_exception_message(tool_level tl, char const* expected_type, char const* what,
                              const_string expected, char const* file, std::size_t line)
{
    const_string const actual(what ? what : "");
    predicate_result const pr(actual == expected);
    if (fast_pass(pr.p_predicate_value) || report_unless_logged(pr, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << "exception " << expected_type << " is thrown with message ";
    print_quoted(descr.stream(), actual.begin(), actual.size());
    if (!pr.p_predicate_value) {
        descr << ", not ";
        print_quoted(descr.stream(), expected.begin(), expected.size());
    }
    check_impl(pr, descr, file, line, tl, CHECK_MSG, 0);
}

void report_any_exception(tool_level tl, bool thrown, char const* statement, char const* file,
                          std::size_t line)
{
    if (thrown)
        rethrow_framework_exception();
    predicate_result const pr(thrown);
    if (fast_pass(thrown) || report_unless_logged(pr, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << (thrown ? "exception thrown by " : "no exception thrown by ") << statement;
    check_impl(pr, descr, file, line, tl, CHECK_MSG, 0);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
