// The human-readable report format: the confirmation line and the indented blocks of counts.
#ifndef VARNO_TEST_IMPL_PLAIN_REPORT_FORMATTER_IPP
#define VARNO_TEST_IMPL_PLAIN_REPORT_FORMATTER_IPP

#include <varno/test/output/plain_report_formatter.hpp>
#include <varno/test/detail/output_helpers.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace output {

namespace {

// Written as spaces rather than as a padded field, so that a fill character left on the stream
// by a test cannot leak into the report.
void print_indent(std::ostream& ostr, counter_t indent)
{
    static char const s_spaces[] = "                                ";
    counter_t const chunk = sizeof(s_spaces) - 1;
    for (; indent > chunk; indent -= chunk)
        ostr.write(s_spaces, std::streamsize(chunk));
    ostr.write(s_spaces, std::streamsize(indent));
}

// The plural "s", for every count but exactly one.
char const* plural(counter_t v)
{
    return v == 1 ? "" : "s";
}

void print_stat_value(std::ostream& ostr, counter_t v, counter_t indent, counter_t total, const_string name,
                      const_string res)
{
    if (v == 0)
        return;

    print_indent(ostr, indent);
    ostr << v << ' ' << name << plural(v);
    if (total != 0)
        ostr << " out of " << total;
    ostr << ' ' << res << '\n';
}

// The emphasis that goes with a unit's result word and with its confirmation line.
text_emphasis emphasis_of(test_results const& tr)
{
    if (tr.passed())
        return text_emphasis::passed;
    if (tr.p_skipped)
        return text_emphasis::skipped;
    return text_emphasis::failed;
}

} // namespace

plain_report_formatter::~plain_report_formatter() = default;

void plain_report_formatter::results_report_start(std::ostream& ostr)
{
    m_indent = 0;
    ostr << '\n';
}

void plain_report_formatter::results_report_finish(std::ostream& ostr)
{
    ostr.flush();
}

void plain_report_formatter::test_unit_report_start(test_unit const& tu, std::ostream& ostr)
{
    test_results const& tr = results_collector.results(tu.p_id);

    print_indent(ostr, m_indent);
    ostr << "Test " << tu.p_type_name << ' ';
    print_quoted(ostr, tu.p_name.get());
    ostr << ' ';
    start_emphasis(ostr, emphasis_of(tr));
    ostr << result_word(tr);
    end_emphasis(ostr);

    if (tr.p_skipped) {
        ostr << '\n';
        m_indent += 2;
        return;
    }

    counter_t const total_assertions = tr.p_assertions_passed + tr.p_assertions_failed;
    counter_t const total_tc = tr.p_test_cases_passed + tr.p_test_cases_failed + tr.p_test_cases_skipped;

    if (total_assertions != 0 || total_tc != 0)
        ostr << " with:";
    ostr << '\n';

    m_indent += 2;

    print_stat_value(ostr, tr.p_assertions_passed, m_indent, total_assertions, "assertion", "passed");
    print_stat_value(ostr, tr.p_assertions_failed, m_indent, total_assertions, "assertion", "failed");
    print_stat_value(ostr, tr.p_expected_failures, m_indent, 0, "failure", "expected");
    counter_t const total_paths = tr.p_section_paths_passed + tr.p_section_paths_failed;
    print_stat_value(ostr, tr.p_section_paths_passed, m_indent, total_paths, "section path", "passed");
    print_stat_value(ostr, tr.p_section_paths_failed, m_indent, total_paths, "section path", "failed");
    print_stat_value(ostr, tr.p_test_cases_passed, m_indent, total_tc, "test case", "passed");
    print_stat_value(ostr, tr.p_test_cases_failed, m_indent, total_tc, "test case", "failed");
    print_stat_value(ostr, tr.p_test_cases_skipped, m_indent, total_tc, "test case", "skipped");

    ostr << '\n';
}

void plain_report_formatter::test_unit_report_finish(test_unit const&, std::ostream&)
{
    // An unpaired finish must not wrap the indentation around to a huge value.
    if (m_indent >= 2)
        m_indent -= 2;
}

void plain_report_formatter::do_confirmation_report(test_unit const& tu, std::ostream& ostr)
{
    test_results const& tr = results_collector.results(tu.p_id);

    start_emphasis(ostr, emphasis_of(tr));
    if (tr.passed()) {
        ostr << "*** No errors detected";
    } else if (tr.p_skipped) {
        ostr << "*** Test " << tu.p_type_name << " skipped ";
    } else if (tr.p_assertions_failed.get() == 0) {
        ostr << "*** errors detected in test " << tu.p_type_name << ' ';
        print_quoted(ostr, tu.p_name.get());
        ostr << "; see standard output for details";
    } else {
        counter_t const failed = tr.p_assertions_failed;
        counter_t const expected = tr.p_expected_failures;
        ostr << "*** " << failed << " failure" << plural(failed) << " detected";
        if (expected != 0)
            ostr << " (" << expected << " failure" << plural(expected) << " expected)";
        ostr << " in test " << tu.p_type_name << ' ';
        print_quoted(ostr, tu.p_name.get());
    }
    end_emphasis(ostr);
    ostr << '\n';
}

void plain_report_formatter::start_emphasis(std::ostream&, text_emphasis) {}

void plain_report_formatter::end_emphasis(std::ostream&) {}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
