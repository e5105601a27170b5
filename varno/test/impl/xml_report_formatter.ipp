// The XML report format: <TestResult> around one element per reported unit.
#ifndef VARNO_TEST_IMPL_XML_REPORT_FORMATTER_IPP
#define VARNO_TEST_IMPL_XML_REPORT_FORMATTER_IPP

#include <varno/test/output/xml_report_formatter.hpp>
#include <varno/test/detail/output_helpers.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/xml_printer.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace output {

xml_report_formatter::~xml_report_formatter() = default;

void xml_report_formatter::results_report_start(std::ostream& ostr)
{
    ostr << "<TestResult>";
}

void xml_report_formatter::results_report_finish(std::ostream& ostr)
{
    ostr << "</TestResult>";
}

void xml_report_formatter::test_unit_report_start(test_unit const& tu, std::ostream& ostr)
{
    test_results const& tr = results_collector.results(tu.p_id);

    ostr << '<' << unit_element_name(tu) << " name" << attr_value() << tu.p_name.get() << " result"
         << attr_value() << result_word(tr) << " assertions_passed" << attr_value()
         << tr.p_assertions_passed.get() << " assertions_failed" << attr_value()
         << tr.p_assertions_failed.get() << " expected_failures" << attr_value()
         << tr.p_expected_failures.get();

    // A test case has no test cases beneath it, so it carries no such counts at all.
    if (tu.p_type == tut_suite)
        ostr << " test_cases_passed" << attr_value() << tr.p_test_cases_passed.get() << " test_cases_failed"
             << attr_value() << tr.p_test_cases_failed.get() << " test_cases_skipped" << attr_value()
             << tr.p_test_cases_skipped.get();
    // Only a test case with sections has paths to count.
    else if (tr.p_section_paths_passed + tr.p_section_paths_failed != 0)
        ostr << " section_paths_passed" << attr_value() << tr.p_section_paths_passed.get()
             << " section_paths_failed" << attr_value() << tr.p_section_paths_failed.get();

    ostr << '>';
}

void xml_report_formatter::test_unit_report_finish(test_unit const& tu, std::ostream& ostr)
{
    ostr << "</" << unit_element_name(tu) << '>';
}

void xml_report_formatter::do_confirmation_report(test_unit const& tu, std::ostream& ostr)
{
    // Through the virtual interface, so that a derived format's elements are used here too.
    test_unit_report_start(tu, ostr);
    test_unit_report_finish(tu, ostr);
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
