// The results collector: the observer that keeps one results record per test unit of the run.
#ifndef VARNO_TEST_RESULTS_COLLECTOR_HPP
#define VARNO_TEST_RESULTS_COLLECTOR_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/class_properties.hpp>
#include <varno/test/utils/trivial_singleton.hpp>

namespace varno {

// The result codes of a test program.
int const exit_success = 0;
int const exit_failure = 1;
int const exit_exception_failure = 200;
int const exit_test_failure = 201;

namespace unit_test {

class results_collector_t;
class results_collect_helper;

class VARNO_TEST_DECL test_results {
public:
    test_results();

    struct counter_prop : readonly_property<counter_t> {
        friend class results_collector_t;
        friend class results_collect_helper;
        friend class test_results;

        counter_prop() = default;
        counter_prop(counter_prop const&) = default;

    private:
        // Only the writers may assign, a value or another record's value alike.
        counter_prop& operator=(counter_prop const&) = default;
        counter_prop& operator=(counter_t v)
        {
            value = v;
            return *this;
        }
    };
    struct bool_prop : readonly_property<bool> {
        friend class results_collector_t;
        friend class results_collect_helper;
        friend class test_results;

        bool_prop() = default;
        bool_prop(bool_prop const&) = default;

    private:
        // Only the writers may assign, a value or another record's value alike.
        bool_prop& operator=(bool_prop const&) = default;
        bool_prop& operator=(bool v)
        {
            value = v;
            return *this;
        }
    };

    counter_prop p_assertions_passed;
    counter_prop p_assertions_failed;
    counter_prop p_expected_failures;
    counter_prop p_test_cases_passed;
    counter_prop p_test_cases_failed;
    counter_prop p_test_cases_skipped;
    bool_prop p_aborted;
    bool_prop p_skipped;
    // Of a test case with sections: its runs, one per section path, that passed and that failed
    // (a failed assertion or a caught error on that run). Zero for every other unit.
    counter_prop p_section_paths_passed;
    counter_prop p_section_paths_failed;

    bool passed() const;
    int result_code() const;

    void operator+=(test_results const& tr);
    void clear();
};

class VARNO_TEST_DECL results_collector_t : public listening_observer, public singleton<results_collector_t> {
public:
    void test_start(counter_t test_cases_amount) override;
    void test_finish() override;
    void test_aborted() override;
    void test_unit_start(test_unit const& tu) override;
    void test_unit_finish(test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(test_unit const& tu) override;
    // The case counts as skipped, unless it has failed already: a skip never hides a failure.
    void test_case_skipped(test_unit const& tu, const_string reason, const_string file,
                           std::size_t line) override;
    void test_unit_aborted(test_unit const& tu) override;
    void assertion_result(bool passed) override;
    void exception_caught(execution_exception const& ex) override;
    // Counting needs no times.
    bool shows_unit_times() const override;
    // The events of every case, heard without a second dispatch.
    void on_unit_start(unit_start_event const& ev) override;
    void on_unit_finish(unit_finish_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;

    // One run of a test case's body over one of its section paths has ended.
    void section_path_finished(test_unit const& tc, bool failed);

    // The record of `id`; a cleared one (reading as skipped) is created when there is none.
    test_results const& results(test_unit_id id) const;

    ~results_collector_t() override;

private:
    friend class singleton<results_collector_t>;
    results_collector_t() = default;
};

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_REFERENCE(results_collector_t, results_collector);

#endif
