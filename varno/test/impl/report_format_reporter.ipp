// The report's formats as reporters.
#ifndef VARNO_TEST_IMPL_REPORT_FORMAT_REPORTER_IPP
#define VARNO_TEST_IMPL_REPORT_FORMAT_REPORTER_IPP

#include <varno/test/reporters/report_format_reporter.hpp>

#include <varno/test/framework.hpp>
#include <varno/test/output/plain_report_formatter.hpp>
#include <varno/test/output/xml_report_formatter.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace reporters {

report_format_reporter::report_format_reporter(reporter_target const& target,
                                               std::unique_ptr<results_reporter::format> format)
    : reporter(target), m_format(std::move(format))
{
}

report_format_reporter::~report_format_reporter() = default;

void report_format_reporter::finish()
{
    report_level const asked = runtime_config::report_level();
    results_reporter::write_report(out(), *m_format, asked == INV_REPORT_LEVEL ? CONFIRMATION_REPORT : asked,
                                   framework::master_test_suite());
    out().flush();
}

// The table's "report_hrf" and "report_xml" rows.
std::unique_ptr<reporter> make_report_hrf(reporter_target const& target)
{
    return std::unique_ptr<reporter>(new report_format_reporter(
        target, std::unique_ptr<results_reporter::format>(new output::plain_report_formatter)));
}

std::unique_ptr<reporter> make_report_xml(reporter_target const& target)
{
    return std::unique_ptr<reporter>(new report_format_reporter(
        target, std::unique_ptr<results_reporter::format>(new output::xml_report_formatter)));
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
