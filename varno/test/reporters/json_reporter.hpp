// JSON Lines: one JSON object per event of the run, one a line, for programs that read a run as it
// goes (jq, an IDE, a dashboard). Every object has "event"; units are named by their --run_test
// path; times are whole microseconds (a case's wall time always, its processor time when it was
// measured); every text is escaped and well-formed UTF-8.
#ifndef VARNO_TEST_REPORTERS_JSON_REPORTER_HPP
#define VARNO_TEST_REPORTERS_JSON_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/reporters/reporter.hpp>
#include <varno/test/reporters/unit_paths.hpp>

#include <string>

namespace varno {
namespace unit_test {
namespace reporters {

class VARNO_TEST_DECL json_reporter : public reporter {
public:
    explicit json_reporter(reporter_target const& target);
    ~json_reporter() override;

    void on_run_start(run_start_event const& ev) override;
    void on_run_finish(run_finish_event const& ev) override;
    void on_run_aborted(run_aborted_event const& ev) override;
    void on_unit_start(unit_start_event const& ev) override;
    void on_unit_finish(unit_finish_event const& ev) override;
    void on_unit_skipped(unit_skipped_event const& ev) override;
    void on_case_skip(case_skip_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;
    void on_message(message_event const& ev) override;
    void on_error(error_event const& ev) override;
    void on_section_start(section_event const& ev) override;
    void on_section_finish(section_event const& ev) override;

    // A case's finish carries its processor and wall time.
    bool shows_unit_times() const override;

private:
    unit_paths m_paths;
};

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
