// TAP version 14, the Test Anything Protocol that prove and CI servers read: one test point per
// test case, by the path --run_test selects it with, with a YAML block of diagnostics for a failed
// case, skips as "# SKIP reason", and the plan at the end.
#ifndef VARNO_TEST_REPORTERS_TAP_REPORTER_HPP
#define VARNO_TEST_REPORTERS_TAP_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/run_results.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {
namespace output {

// Writes a point as each case finishes, so a stream cut short still holds every finished case.
class VARNO_TEST_DECL tap_writer : public run_results_listener {
public:
    // The stream goes to `out`, which must outlive the writer.
    explicit tap_writer(std::ostream& out);
    ~tap_writer() override;

    void run_started(run_summary const& summary) override;
    void case_finished(case_record const& record, run_summary const& so_far) override;
    void run_finished(run_summary const& summary) override;

private:
    std::ostream& m_out;
    counter_t m_points;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
