// Where the time went: the slowest test cases of the run and its total wall time.
#ifndef VARNO_TEST_IMPL_SLOWEST_CASES_REPORT_IPP
#define VARNO_TEST_IMPL_SLOWEST_CASES_REPORT_IPP

#include <varno/test/reporters/slowest_cases_report.hpp>
#include <varno/test/reporters/records_reporter.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/utils/output_stream_guard.hpp>
#include <varno/test/utils/readable_duration.hpp>

#include <algorithm>
#include <memory>
#include <ostream>

namespace varno {
namespace unit_test {
namespace output {

slowest_cases_report::slowest_cases_report(counter_t count) : m_count(count), m_cases_run(0), m_run_wall_time(0)
{
}

slowest_cases_report::~slowest_cases_report() = default;

bool slowest_cases_report::comes_first(entry const& a, entry const& b)
{
    return a.wall_time != b.wall_time ? a.wall_time > b.wall_time : a.order < b.order;
}

void slowest_cases_report::run_started(run_summary const&)
{
    m_cases_run = 0;
    m_run_wall_time = 0;
    m_slowest.clear();
}

void slowest_cases_report::case_finished(case_record const& record, run_summary const& so_far)
{
    m_run_wall_time = so_far.wall_time;
    if (record.status == case_record::skipped || m_count == 0)
        return;

    // The heap keeps the last case of that order on top: the one a slower newcomer replaces.
    entry e{record.wall_time, m_cases_run++, std::string()};
    if (m_slowest.size() == m_count) {
        if (!comes_first(e, m_slowest.front()))
            return;
        std::pop_heap(m_slowest.begin(), m_slowest.end(), comes_first);
        m_slowest.pop_back();
    }
    e.path = selection_path(record);
    m_slowest.push_back(std::move(e));
    std::push_heap(m_slowest.begin(), m_slowest.end(), comes_first);
}

void slowest_cases_report::run_finished(run_summary const& summary)
{
    m_run_wall_time = summary.wall_time;
}

void slowest_cases_report::print(std::ostream& ostr) const
{
    std::vector<entry> sorted = m_slowest;
    std::sort(sorted.begin(), sorted.end(), comes_first);

    std::vector<std::string> times;
    std::size_t width = 0;
    for (entry const& e : sorted) {
        times.push_back(readable_duration(e.wall_time));
        width = std::max(width, times.back().size());
    }

    ostr << "\nSlowest " << sorted.size() << " of " << m_cases_run << " test case" << (m_cases_run == 1 ? "" : "s")
         << " run (wall time):\n";
    for (std::size_t i = 0; i < sorted.size(); ++i)
        ostr << "  " << std::string(width - times[i].size(), ' ') << times[i] << "  " << sorted[i].path << '\n';
    ostr << "Total wall time: " << readable_duration(m_run_wall_time) << '\n';
    ostr.flush();
}

} // namespace output

namespace reporters {

namespace {

// The cases are known once the run has ended; the section is written after the final report.
class slowest_reporter : public records_reporter<output::slowest_cases_report> {
public:
    using records_reporter::records_reporter;
    void finish() override { writer().print(ut_detail::output_stream_guard(out())); }
};

} // namespace

// The table's "slowest" row: as many cases as --show_slowest says, else 10.
std::unique_ptr<reporter> make_slowest(reporter_target const& target)
{
    counter_t const asked = runtime_config::show_slowest();
    return std::unique_ptr<reporter>(
        new slowest_reporter(target, std::make_unique<output::slowest_cases_report>(asked > 0 ? asked : 10)));
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
