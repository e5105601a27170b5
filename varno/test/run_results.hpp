// The results of one run case by case: for every test case as it finishes, its name, suite path,
// source position, wall time, status and every failure with the details its log entries carried.
// Outputs that report each test case (the JUnit report, the HTML page) and runners that replay a
// child's results listen to it; it keeps only the case in progress, so its memory does not grow
// with the number of test cases.
#ifndef VARNO_TEST_RUN_RESULTS_HPP
#define VARNO_TEST_RUN_RESULTS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/events.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/trivial_singleton.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {

class test_case;

// One failed assertion, or one error that ended the case (an exception, a fatal signal, a time-out,
// an interrupt, a premature exit).
struct VARNO_TEST_DECL failure_record {
    enum kind_type { assertion, error };

    kind_type kind = assertion;
    std::string file; // empty when the entry named no position (a caught error)
    std::size_t line = 0;
    std::string message;
    // What the entry carried beyond its message, one item a line: the last checkpoint of a caught
    // error, the context of the failed check.
    std::string context;
};

struct VARNO_TEST_DECL case_record {
    enum status_type { passed, failed, error, skipped };

    test_case const* unit = nullptr;
    std::string name;
    // The names of the enclosing suites, from the master suite down, joined by '/'.
    std::string suite_path;
    const_string file; // where the case was declared, when known
    std::size_t line = 0;
    double wall_time = 0; // seconds
    status_type status = passed;
    std::string skip_reason;
    counter_t assertions = 0;
    // In the order they happened; the first is the case's first failure.
    std::vector<failure_record> failures;

    // The first error if there is one (it is what ended the case), else the first failure; null
    // for a case without failures.
    failure_record const* first_failure() const;
};

// A case as `--run_test` selects it: its suites below the master suite, then its name.
VARNO_TEST_DECL std::string selection_path(case_record const& record);

struct VARNO_TEST_DECL run_summary {
    std::string master_suite_name;
    counter_t tests = 0;
    counter_t failures = 0; // cases that failed an assertion and had no error
    counter_t errors = 0;
    counter_t skipped = 0;
    double wall_time = 0;         // seconds since the run started
    unsigned int random_seed = 0; // the seed of a shuffled run; 0 when the order is the declared one
    long long start_time = 0;     // seconds since the epoch
};

class VARNO_TEST_DECL run_results_listener {
public:
    virtual void run_started(run_summary const& summary) = 0;
    virtual void case_finished(case_record const& record, run_summary const& so_far) = 0;
    virtual void run_finished(run_summary const& summary) = 0;
    virtual ~run_results_listener();
};

// The listener that builds the records. Registered by the framework's initialisation only when an
// output asks for it. A failure's details come with its event: a failed check's message and
// context, a caught error's checkpoint and sections.
class VARNO_TEST_DECL run_results_t : public test_event_listener, public singleton<run_results_t> {
public:
    void on_run_start(run_start_event const& ev) override;
    void on_run_finish(run_finish_event const& ev) override;
    void on_run_aborted(run_aborted_event const& ev) override;
    void on_unit_start(unit_start_event const& ev) override;
    void on_unit_finish(unit_finish_event const& ev) override;
    void on_unit_skipped(unit_skipped_event const& ev) override;
    void on_case_skip(case_skip_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;
    void on_error(error_event const& ev) override;
    // The records' wall times are measured here.
    bool shows_unit_times() const override;

    // Listeners are told in the order they were added; not owned.
    void add_listener(run_results_listener& listener);
    void remove_listener(run_results_listener& listener);
    // Whether any output reads the records: the framework registers the model only then.
    bool has_listeners() const;

    run_summary const& summary() const;

    ~run_results_t() override;

private:
    friend class singleton<run_results_t>;
    run_results_t() = default;
};

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_DECLARE(varno::unit_test::run_results_t);

namespace varno {
namespace unit_test {
namespace {
run_results_t& run_results = run_results_t::instance();
}
} // namespace unit_test
} // namespace varno

#endif
