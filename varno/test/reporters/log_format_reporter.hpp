// The log's formats as reporters: a test log in the human-readable or the XML format, at the
// run's log level, on a stream of its own beside the log itself.
#ifndef VARNO_TEST_REPORTERS_LOG_FORMAT_REPORTER_HPP
#define VARNO_TEST_REPORTERS_LOG_FORMAT_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/reporters/reporter.hpp>

#include <memory>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {

class unit_test_log_formatter;

namespace reporters {

// Makes the formatter calls that the log makes, from the events of the run.
class VARNO_TEST_DECL log_format_reporter : public reporter {
public:
    log_format_reporter(reporter_target const& target, std::unique_ptr<unit_test_log_formatter> formatter,
                        log_level threshold);
    ~log_format_reporter() override;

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

    bool hears_passed_assertions() const override;
    bool shows_unit_times() const override;

private:
    bool units_shown() const { return m_threshold <= log_test_suites; }
    void entry(log_level level, const_string file, std::size_t line, std::string const& text,
               std::vector<context_line> const& context);

    std::unique_ptr<unit_test_log_formatter> m_formatter;
    log_level m_threshold;
};

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
