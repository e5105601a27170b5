// The XML report format: one element per reported unit, its counts as attributes.
#ifndef VARNO_TEST_OUTPUT_XML_REPORT_FORMATTER_HPP
#define VARNO_TEST_OUTPUT_XML_REPORT_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/results_reporter.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {
namespace output {

class VARNO_TEST_DECL xml_report_formatter : public results_reporter::format {
public:
    ~xml_report_formatter() override;

    void results_report_start(std::ostream& ostr) override;
    void results_report_finish(std::ostream& ostr) override;

    void test_unit_report_start(test_unit const& tu, std::ostream& ostr) override;
    void test_unit_report_finish(test_unit const& tu, std::ostream& ostr) override;

    void do_confirmation_report(test_unit const& tu, std::ostream& ostr) override;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
