// The progress monitor: an optional observer that draws a progress bar of the test cases run.
#ifndef VARNO_TEST_PROGRESS_MONITOR_HPP
#define VARNO_TEST_PROGRESS_MONITOR_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/utils/trivial_singleton.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {

class VARNO_TEST_DECL progress_monitor_t : public listening_observer, public singleton<progress_monitor_t> {
public:
    void test_start(counter_t test_cases_amount) override;
    void test_finish() override;
    void test_aborted() override;
    void test_unit_start(test_unit const& tu) override;
    void test_unit_finish(test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(test_unit const& tu) override;
    void test_unit_aborted(test_unit const& tu) override;
    void assertion_result(bool passed) override;
    void exception_caught(execution_exception const& ex) override;
    // The bar counts cases and shows no times.
    bool shows_unit_times() const override;

    // The stream of the next bar; a bar already drawn keeps its stream.
    void set_stream(std::ostream& ostr);

    ~progress_monitor_t() override;

private:
    friend class singleton<progress_monitor_t>;
    progress_monitor_t() = default;
};

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_REFERENCE(progress_monitor_t, progress_monitor);

#endif
