// A log formatter that hears only the log's entries and caught errors: the base of the library's
// own entry listeners (the run results' failure collector, the isolated runner's recorder), which
// have nothing to do with the run's start, finish and unit events.
#ifndef VARNO_TEST_DETAIL_ENTRY_LISTENER_FORMATTER_HPP
#define VARNO_TEST_DETAIL_ENTRY_LISTENER_FORMATTER_HPP

#include <varno/test/unit_test_log_formatter.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

class entry_listener_formatter : public unit_test_log_formatter {
public:
    ~entry_listener_formatter() override;

    // The run's and the units' events: nothing.
    void log_start(std::ostream& output, counter_t test_cases_amount) override;
    void log_finish(std::ostream& output) override;
    void log_build_info(std::ostream& output) override;
    void test_unit_start(std::ostream& output, test_unit const& tu) override;
    void test_unit_finish(std::ostream& output, test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(std::ostream& output, test_unit const& tu) override;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
