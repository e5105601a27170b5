// The parts of the assertion forms that need no operand types: the texts of relations, the order
// of C strings, the reports of the checks (their operands without types), the message of a
// bitwise mismatch and the reports of the exception checks.
#ifndef VARNO_TEST_IMPL_ASSERTION_MACROS_IPP
#define VARNO_TEST_IMPL_ASSERTION_MACROS_IPP

#include <varno/test/assertion_macros.hpp>

#include <varno/test/detail/operand_texts.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>

#include <climits>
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

// ---- The full paths of the checks

void report_pred(tool_level tl, predicate_result const& pr, char const* descr, char const* file,
                 std::size_t line)
{
    report_assertion(pr, check_args{CHECK_PRED, descr, nullptr, 0, {}}, file, line, tl);
}

void report_pred(tool_level tl, bool passed, char const* descr, char const* file, std::size_t line)
{
    report_assertion(passed, check_args{CHECK_PRED, descr, nullptr, 0, {}}, file, line, tl);
}

void report_comparison(predicate_result const& pr, tool_level tl, operand_ref left, operand_ref right,
                       relation shown, char const* descr, char const* file, std::size_t line)
{
    operand_text operands[2] = {};
    check_args args{CHECK_EXPRESSION, descr, operands, 0, relation_text(shown)};
    // A passed entry shows no values.
    if (pr.p_predicate_value || !entry_is_logged(false, tl, CHECK_EXPRESSION))
        return report_assertion(pr, args, file, line, tl);
    operand_texts values;
    values << left << right;
    operands[0].value = values.text(0);
    operands[1].value = values.text(1);
    args.operand_count = 2;
    report_assertion(pr, args, file, line, tl);
}

void report_comparison(bool passed, tool_level tl, operand_ref left, operand_ref right, relation shown,
                       char const* descr, char const* file, std::size_t line)
{
    report_comparison(predicate_result(passed), tl, left, right, shown, descr, file, line);
}

void report_single_value(bool passed, tool_level tl, operand_ref value, char const* descr, char const* file,
                         std::size_t line)
{
    operand_text operand = {};
    check_args args{CHECK_EXPRESSION, descr, &operand, 0, {}};
    if (passed || !entry_is_logged(false, tl, CHECK_EXPRESSION))
        return report_assertion(passed, args, file, line, tl);
    operand_texts values;
    values << value;
    operand.value = values.text(0);
    args.operand_count = 1;
    report_assertion(false, args, file, line, tl);
}

void report_expression(bool passed, tool_level tl, char const* descr, char const* file, std::size_t line)
{
    report_assertion(passed, check_args{CHECK_EXPRESSION, descr, nullptr, 0, {}}, file, line, tl);
}

void report_expression(predicate_result const& pr, tool_level tl, char const* descr, char const* file,
                       std::size_t line)
{
    report_assertion(pr, check_args{CHECK_EXPRESSION, descr, nullptr, 0, {}}, file, line, tl);
}

predicate_result negated_outcome(predicate_result const& outcome, bool negated)
{
    predicate_result pr(negated ? !outcome : !!outcome);
    if (!outcome.has_empty_message())
        pr.message() << outcome.message();
    return pr;
}

void report_equal(bool passed, tool_level tl, operand_ref left, operand_ref right, char const* left_descr,
                  char const* right_descr, char const* file, std::size_t line)
{
    operand_text operands[2] = {{left_descr, {}}, {right_descr, {}}};
    check_args const args{CHECK_EQUAL, {}, operands, 2, {}};
    // A passed entry shows no values.
    if (passed || !entry_is_logged(false, tl, CHECK_EQUAL))
        return report_assertion(passed, args, file, line, tl);
    operand_texts values;
    values << left << right;
    operands[0].value = values.text(0);
    operands[1].value = values.text(1);
    report_assertion(false, args, file, line, tl);
}

void report_close(bool passed, tool_level tl, operand_ref left, operand_ref right, operand_ref tolerance,
                  char const* left_descr, char const* right_descr, char const* toler_descr, char const* file,
                  std::size_t line)
{
    if (report_unless_logged(passed, file, line, tl, CHECK_CLOSE))
        return;
    operand_texts values;
    values << left << right << tolerance;
    operand_text const operands[3] = {
        {left_descr, values.text(0)}, {right_descr, values.text(1)}, {toler_descr, values.text(2)}};
    report_assertion(passed, check_args{CHECK_CLOSE, {}, operands, 3, {}}, file, line, tl);
}

void report_small(bool passed, tool_level tl, operand_ref value, operand_ref tolerance,
                  char const* value_descr, char const* toler_descr, char const* file, std::size_t line)
{
    if (report_unless_logged(passed, file, line, tl, CHECK_SMALL))
        return;
    operand_texts values;
    values << value << tolerance;
    operand_text const operands[2] = {{value_descr, values.text(0)}, {toler_descr, values.text(1)}};
    report_assertion(passed, check_args{CHECK_SMALL, {}, operands, 2, {}}, file, line, tl);
}

void report_predicate(predicate_result const& pr, tool_level tl, char const* pred_descr,
                      arg_descriptions const& descrs, char const* file, std::size_t line,
                      operand_ref const* args, std::size_t count)
{
    operand_text operands[arg_descriptions::max_args] = {};
    for (std::size_t i = 0; i < count; ++i)
        operands[i].descr = descrs.names[i];
    check_args const cargs{CHECK_PRED_WITH_ARGS, pred_descr, operands, count, {}};
    // A passed entry shows no values.
    if (pr.p_predicate_value || !entry_is_logged(false, tl, CHECK_PRED_WITH_ARGS))
        return report_assertion(pr, cargs, file, line, tl);
    operand_texts values;
    for (std::size_t i = 0; i < count; ++i)
        values << args[i];
    for (std::size_t i = 0; i < count; ++i)
        operands[i].value = values.text(i);
    report_assertion(pr, cargs, file, line, tl);
}

void report_collections(predicate_result const& pr, tool_level tl, arg_descriptions const& descrs,
                        char const* file, std::size_t line)
{
    operand_text const operands[4] = {
        {descrs.names[0], {}}, {descrs.names[1], {}}, {descrs.names[2], {}}, {descrs.names[3], {}}};
    report_assertion(pr, check_args{CHECK_EQUAL_COLL, {}, operands, 4, {}}, file, line, tl);
}

void report_collections(bool passed, tool_level tl, arg_descriptions const& descrs, char const* file,
                        std::size_t line)
{
    report_collections(predicate_result(passed), tl, descrs, file, line);
}

void describe_element_mismatch(std::ostream& msg, char const* separator, std::size_t pos, operand_ref left,
                               operand_ref right)
{
    msg << separator << "mismatch at position " << pos << " [";
    // Each value from the default format state, which the stream has again afterwards.
    reset_format(msg);
    left.write(msg, left.value);
    reset_format(msg);
    msg << " != ";
    right.write(msg, right.value);
    reset_format(msg);
    msg << ']';
}

void describe_size_difference(std::ostream& msg, char const* separator, std::size_t left_size,
                              std::size_t right_size)
{
    msg << separator << "sizes differ [" << left_size << " != " << right_size << ']';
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

void report_bitwise_equal(bool passed, tool_level tl, unsigned long long left, std::size_t left_size,
                          unsigned long long right, std::size_t right_size, char const* left_descr,
                          char const* right_descr, char const* file, std::size_t line)
{
    predicate_result pr(passed);
    if (report_unless_logged(pr, file, line, tl, CHECK_BITWISE_EQUAL))
        return;
    if (!passed)
        describe_bit_mismatch(pr, left, left_size * CHAR_BIT, right, right_size * CHAR_BIT);
    operand_text const operands[2] = {{left_descr, {}}, {right_descr, {}}};
    report_assertion(pr, check_args{CHECK_BITWISE_EQUAL, {}, operands, 2, {}}, file, line, tl);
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

void report_expected_exception(tool_level tl, bool seen, char const* expected_type, char const* seen_as,
                               char const* file, std::size_t line)
{
    predicate_result const pr(seen);
    if (fast_pass(seen) || report_unless_logged(pr, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << "exception " << expected_type << (seen ? " is " : " is expected");
    if (seen)
        descr << seen_as;
    check_impl(pr, descr, file, line, tl, CHECK_MSG, 0);
}

void report_no_exception(tool_level tl, char const* statement, char const* file, std::size_t line)
{
    predicate_result const pr(true);
    if (fast_pass(true) || report_unless_logged(pr, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << "no exception thrown by " << statement;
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
