// The interface of everything that wants to hear about a test run.
#ifndef VARNO_TEST_TEST_OBSERVER_HPP
#define VARNO_TEST_TEST_OBSERVER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/events.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <cstddef>

namespace varno {
class execution_exception;

namespace unit_test {

class test_unit;

class VARNO_TEST_DECL test_observer {
public:
    virtual void test_start(counter_t test_cases_amount) = 0;
    virtual void test_finish() = 0;
    virtual void test_aborted() = 0;

    virtual void test_unit_start(test_unit const& tu) = 0;
    // elapsed: microseconds for a test case, 0 for a suite.
    virtual void test_unit_finish(test_unit const& tu, unsigned long elapsed) = 0;
    virtual void test_unit_skipped(test_unit const& tu) = 0;
    // A test case that started and then skipped itself (VARNO_TEST_SKIP at `file`(`line`)); its
    // test_unit_finish follows. The default ignores it.
    virtual void test_case_skipped(test_unit const& tu, const_string reason, const_string file,
                                   std::size_t line);
    virtual void test_unit_aborted(test_unit const& tu) = 0;

    virtual void assertion_result(bool passed) = 0;
    virtual void exception_caught(execution_exception const& ex) = 0;

    virtual ~test_observer();
};

// The base of the library's own observers (the log, the results collector, the progress monitor):
// they hear the run as listeners, and each event becomes the observer operation of the same name,
// so that calling those operations directly and hearing the events do the same.
class VARNO_TEST_DECL listening_observer : public test_event_listener, public test_observer {
public:
    void on_run_start(run_start_event const& ev) override;
    void on_run_finish(run_finish_event const& ev) override;
    void on_run_aborted(run_aborted_event const& ev) override;
    void on_unit_start(unit_start_event const& ev) override;
    void on_unit_finish(unit_finish_event const& ev) override;
    void on_unit_skipped(unit_skipped_event const& ev) override;
    void on_case_skip(case_skip_event const& ev) override;
    void on_unit_aborted(unit_aborted_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;
    void on_error(error_event const& ev) override;
    // The observer operations carry no texts of a check (the log writes its entries itself).
    bool reads_details_of(bool passed) const override;

    ~listening_observer() override;
};

} // namespace unit_test
} // namespace varno

#endif
