// The end of the plain report of a repeated run (--repeat, --until_failure): the test cases whose
// result was not the same in every repeat, with how often each result came.
#ifndef VARNO_TEST_OUTPUT_REPEAT_DIFFERENCES_REPORT_HPP
#define VARNO_TEST_OUTPUT_REPEAT_DIFFERENCES_REPORT_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/run_results.hpp>

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace varno {
namespace unit_test {
namespace output {

class VARNO_TEST_DECL repeat_differences_report : public run_results_listener {
public:
    repeat_differences_report();
    ~repeat_differences_report() override;

    void run_started(run_summary const& summary) override;
    void case_finished(case_record const& record, run_summary const& so_far) override;
    void run_finished(run_summary const& summary) override;

    // One repeat of the selection has ended.
    void repeat_finished() { ++m_repeats; }

    // The section: a blank line, a heading with the number of repeats, one line per case whose
    // result differed (in the order the cases first ran), or a line saying that none did.
    void print(std::ostream& ostr) const;

private:
    struct outcomes {
        std::string path;
        counter_t passed = 0;
        counter_t failed = 0; // failed an assertion or ended with an error
        counter_t skipped = 0;
    };

    counter_t m_repeats;
    std::vector<outcomes> m_cases;
    std::unordered_map<std::string, std::size_t> m_index; // by path
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
