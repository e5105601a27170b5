// Where the time went: the end of the plain report that lists the test cases that took the
// longest wall time, and the wall time of the whole run.
#ifndef VARNO_TEST_REPORTERS_SLOWEST_CASES_REPORT_HPP
#define VARNO_TEST_REPORTERS_SLOWEST_CASES_REPORT_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/run_results.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace output {

// Keeps the `count` slowest of the cases that ran (never more), so its memory does not grow
// with the number of test cases.
class VARNO_TEST_DECL slowest_cases_report : public run_results_listener {
public:
    explicit slowest_cases_report(counter_t count);
    ~slowest_cases_report() override;

    void run_started(run_summary const& summary) override;
    void case_finished(case_record const& record, run_summary const& so_far) override;
    void run_finished(run_summary const& summary) override;

    // The section: a blank line, a heading, one line per case, slowest first (in the order they
    // ran when two took the same time), then the run's wall time.
    void print(std::ostream& ostr) const;

private:
    struct entry {
        double wall_time;
        counter_t order; // the how-manieth case that ran
        std::string path;
    };
    // Slower first; of two equal times, the one that ran first.
    static bool comes_first(entry const& a, entry const& b);

    counter_t m_count;
    counter_t m_cases_run;
    double m_run_wall_time;
    std::vector<entry> m_slowest; // a heap with the fastest kept case on top
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
