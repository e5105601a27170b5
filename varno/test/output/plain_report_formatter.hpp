// The human-readable report format: a confirmation line, or indented blocks of counts per unit.
#ifndef VARNO_TEST_OUTPUT_PLAIN_REPORT_FORMATTER_HPP
#define VARNO_TEST_OUTPUT_PLAIN_REPORT_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/output/colour.hpp>
#include <varno/test/results_reporter.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {
namespace output {

class VARNO_TEST_DECL plain_report_formatter : public results_reporter::format {
public:
    plain_report_formatter() : m_indent(0) {}
    ~plain_report_formatter() override;

    void results_report_start(std::ostream& ostr) override;
    void results_report_finish(std::ostream& ostr) override;

    void test_unit_report_start(test_unit const& tu, std::ostream& ostr) override;
    void test_unit_report_finish(test_unit const& tu, std::ostream& ostr) override;

    void do_confirmation_report(test_unit const& tu, std::ostream& ostr) override;

protected:
    // Around a unit's status word and around the confirmation line (before its end of line), so
    // that a derived format can mark them up without changing the text; nothing here.
    virtual void start_emphasis(std::ostream& ostr, text_emphasis what);
    virtual void end_emphasis(std::ostream& ostr);

private:
    // Spaces before the current unit's header; its count lines are indented by 2 more.
    counter_t m_indent;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
