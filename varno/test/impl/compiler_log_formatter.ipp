// The human-readable log format: every located line starts like a compiler diagnostic,
// "file(line): ".
#ifndef VARNO_TEST_IMPL_COMPILER_LOG_FORMATTER_IPP
#define VARNO_TEST_IMPL_COMPILER_LOG_FORMATTER_IPP

#include <varno/test/output/compiler_log_formatter.hpp>

#include <varno/test/detail/build_info.hpp>
#include <varno/test/detail/output_helpers.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <ostream>
#include <stdexcept>

namespace varno {
namespace unit_test {
namespace output {

namespace {

} // namespace

compiler_log_formatter::~compiler_log_formatter() = default;

void compiler_log_formatter::log_start(std::ostream& output, counter_t test_cases_amount)
{
    if (test_cases_amount == 0)
        return;
    output << "Running " << test_cases_amount << " test " << (test_cases_amount > 1 ? "cases" : "case")
           << "...\n";
}

void compiler_log_formatter::log_finish(std::ostream&) {}

void compiler_log_formatter::log_build_info(std::ostream& output)
{
    output << "Platform: " << build_info::platform() << '\n'
           << "Compiler: " << build_info::compiler() << '\n'
           << "STL     : " << build_info::standard_library() << '\n'
           << "Varno   : " << build_info::version_major << '.' << build_info::version_minor << '.'
           << build_info::version_patch << std::endl;
}

void compiler_log_formatter::test_unit_start(std::ostream& output, test_unit const& tu)
{
    output << "Entering test " << tu.p_type_name.get() << ' ';
    print_quoted(output, tu.p_name.get());
    output << std::endl;
}

void compiler_log_formatter::test_unit_finish(std::ostream& output, test_unit const& tu,
                                              unsigned long elapsed)
{
    output << "Leaving test " << tu.p_type_name.get() << ' ';
    print_quoted(output, tu.p_name.get());
    if (elapsed > 0) {
        output << "; testing time: ";
        if (elapsed % 1000 == 0)
            output << elapsed / 1000 << "ms";
        else
            output << elapsed << "mks";
    }
    output << std::endl;
}

void compiler_log_formatter::test_unit_skipped(std::ostream& output, test_unit const& tu)
{
    output << "Test " << tu.p_type_name.get() << ' ';
    print_quoted(output, tu.p_name.get());
    output << "is skipped" << std::endl;
}

// Located like an entry: "t.cpp(12): test case "name" is skipped: reason".
void compiler_log_formatter::test_case_skipped(std::ostream& output, test_unit const& tu, const_string reason,
                                               const_string file, std::size_t line)
{
    print_prefix(output, file, line);
    output << "test " << tu.p_type_name.get() << ' ';
    print_quoted(output, tu.p_name.get());
    output << " is skipped";
    if (!reason.is_empty())
        output << ": " << reason;
    output << std::endl;
}

void compiler_log_formatter::log_exception(std::ostream& output, log_checkpoint_data const& checkpoint_data,
                                           const_string explanation)
{
    print_prefix(output, "unknown location", 0);
    print_severity(output, text_emphasis::fatal_error, "fatal error");
    print_quoted(output, current_test_case_name());
    output << ": ";
    if (!explanation.is_empty())
        output << explanation;
    else
        output << "uncaught exception, system error or abort requested";

    if (!checkpoint_data.m_message.empty()) {
        output << '\n';
        print_prefix(output, checkpoint_data.m_file, checkpoint_data.m_line);
        output << "last checkpoint: " << checkpoint_data.m_message;
    }
    // The sections of the path the error happened on, as a failed check shows its context.
    struct section_lines {
        compiler_log_formatter& formatter;
        std::ostream& output;
    } lines{*this, output};
    for_each_section_context(
        [](log_context_data const& context, void* state) {
            section_lines& l = *static_cast<section_lines*>(state);
            l.formatter.log_entry_context(l.output, context);
        },
        &lines);
    output << std::endl;
}

void compiler_log_formatter::log_entry_start(std::ostream& output, log_entry_data const& entry_data,
                                             log_entry_types let)
{
    text_emphasis severity = text_emphasis::error;
    char const* word = nullptr;
    switch (let) {
    case VARNO_UTL_ET_INFO:
        print_prefix(output, entry_data.m_file, entry_data.m_line);
        output << "info: ";
        return;
    case VARNO_UTL_ET_MESSAGE:
        return;
    case VARNO_UTL_ET_WARNING:
        severity = text_emphasis::warning;
        word = "warning";
        break;
    case VARNO_UTL_ET_ERROR:
        severity = text_emphasis::error;
        word = "error";
        break;
    case VARNO_UTL_ET_FATAL_ERROR:
        severity = text_emphasis::fatal_error;
        word = "fatal error";
        break;
    default:
        return;
    }
    print_prefix(output, entry_data.m_file, entry_data.m_line);
    print_severity(output, severity, word);
    print_quoted(output, current_test_case_name());
    output << ": ";
}

void compiler_log_formatter::log_entry_value(std::ostream& output, const_string value)
{
    output << value;
}

// Each on a line of its own after the failure, located like the failure itself. The last
// checkpoint is shown with a caught error only (log_exception), never with a failed check.
void compiler_log_formatter::log_entry_context(std::ostream& output, log_context_data const& context)
{
    if (context.m_kind == log_context_data::CHECKPOINT)
        return;
    output << '\n';
    print_prefix(output, context.m_file, context.m_line);
    output << "context: " << context.m_message;
}

void compiler_log_formatter::log_entry_finish(std::ostream& output)
{
    output << std::endl;
}

void compiler_log_formatter::section_start(std::ostream& output, section_info const& section)
{
    output << "Entering section ";
    print_quoted(output, section.path);
    output << std::endl;
}

void compiler_log_formatter::section_finish(std::ostream& output, section_info const& section)
{
    output << "Leaving section ";
    print_quoted(output, section.path);
    output << std::endl;
}

void compiler_log_formatter::print_prefix(std::ostream& output, const_string file, std::size_t line)
{
    output << file << '(' << line << "): ";
}

void compiler_log_formatter::start_emphasis(std::ostream&, text_emphasis) {}

void compiler_log_formatter::end_emphasis(std::ostream&) {}

void compiler_log_formatter::print_severity(std::ostream& output, text_emphasis severity, char const* word)
{
    start_emphasis(output, severity);
    output << word;
    end_emphasis(output);
    output << " in ";
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
