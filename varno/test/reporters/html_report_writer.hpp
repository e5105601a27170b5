// One HTML page of the whole run, for a person to open from a CI artifact or a mail: the verdict
// and totals, every failure with its details, a chart of where the time went, and the tree of
// suites and cases with a filter. The page is self-contained (its style and script are inline,
// nothing is fetched) and reads without its script, which only adds the filter and the suites'
// totals.
#ifndef VARNO_TEST_REPORTERS_HTML_REPORT_WRITER_HPP
#define VARNO_TEST_REPORTERS_HTML_REPORT_WRITER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/run_results.hpp>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace output {

// The tree is written case by case as the run goes; what is shown above it (the totals, the
// failures, the chart) is written at the end and put on top by the page's style. So the writer
// keeps only the failed cases, the time of each suite and the slowest cases, never every case.
class VARNO_TEST_DECL html_report_writer : public run_results_listener {
public:
    // The page goes to `output`, which must outlive the writer.
    explicit html_report_writer(std::ostream& output);
    ~html_report_writer() override;

    html_report_writer(html_report_writer const&) = delete;
    html_report_writer& operator=(html_report_writer const&) = delete;

    void run_started(run_summary const& summary) override;
    void case_finished(case_record const& record, run_summary const& so_far) override;
    void run_finished(run_summary const& summary) override;

    // How many of the slowest cases the chart shows.
    static std::size_t const chart_cases = 15;

private:
    struct timed_case {
        double wall_time;
        std::string path;
    };

    void open_suites_for(std::vector<std::string> const& path);
    void close_suites(std::size_t keep);
    void note_time(case_record const& record, std::string const& path);
    void write_summary(run_summary const& summary);
    void write_failures();
    void write_chart();

    std::ostream& m_output;
    std::vector<std::string> m_open_suites;
    counter_t m_passed;
    // The failed cases (failed or in error), in the order they ran.
    std::vector<case_record> m_failed;
    // Wall time summed over each suite's own cases and those of the suites in it.
    std::map<std::string, double> m_suite_time;
    std::vector<timed_case> m_slowest; // at most chart_cases, slowest first
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
