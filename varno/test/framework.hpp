// The framework: the registry of test units, the observers, the run loop and its relays.
#ifndef VARNO_TEST_FRAMEWORK_HPP
#define VARNO_TEST_FRAMEWORK_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

namespace varno {
class execution_exception;

namespace unit_test {

class test_unit;
class test_case;
class test_suite;
class test_observer;
class test_event_listener;
class event_fanout;

// Ends a run after a critical error; the suite walk and framework::run catch it.
struct VARNO_TEST_DECL test_aborted {};

namespace framework {

VARNO_TEST_DECL void init(int argc, char* argv[]);

VARNO_TEST_DECL void register_test_unit(test_case* tc);
VARNO_TEST_DECL void register_test_unit(test_suite* ts);

VARNO_TEST_DECL void register_observer(test_observer& to);
// Empties the list of listeners, the observers and the library's own outputs among them.
VARNO_TEST_DECL void reset_observers();

// A listener of the run's events, told after those registered before it; not owned.
VARNO_TEST_DECL void register_listener(test_event_listener& listener);
VARNO_TEST_DECL void deregister_listener(test_event_listener& listener);

VARNO_TEST_DECL test_suite const& master_test_suite();
VARNO_TEST_DECL test_case const& current_test_case();

// The registered unit `id`, checked against the type mask `t`. Throws std::logic_error
// "Invalid test unit type" for a unit of another kind and "Invalid test unit identifier" for an
// identifier the registry does not hold.
VARNO_TEST_DECL test_unit const& get(test_unit_id id, test_unit_type t);

template <typename UnitType> UnitType const& get(test_unit_id id);

VARNO_TEST_DECL void run(test_unit_id id = INV_TEST_UNIT_ID, bool continue_test = true);
VARNO_TEST_DECL void run(test_unit const* tu, bool continue_test = true);

// Relays of events that arise inside a running test case.
VARNO_TEST_DECL void assertion_result(bool passed);
VARNO_TEST_DECL void exception_caught(execution_exception const& ex);
VARNO_TEST_DECL void test_unit_aborted();

} // namespace framework

namespace ut_detail {

// Where the events of the run go: every registered listener, in order.
VARNO_TEST_DECL event_fanout const& run_events();

// Whether a listener reads the texts of a check that passed (or failed).
VARNO_TEST_DECL bool details_read(bool passed);

// The test case whose body is running, or null when none is (an assertion or a log entry made
// in the tree-building function or in a static initialiser).
VARNO_TEST_DECL test_case const* running_test_case();

// Said by a tree-building function that has applied the run-test selection itself, so that the
// framework does not select from its tree again.
VARNO_TEST_DECL void mark_selection_done();

// The program has no init_unit_test_suite: it includes the framework without VARNO_AUTO_TEST_MAIN
// in any file and builds no tree by hand.
VARNO_TEST_DECL bool tree_function_missing();

// The seed the running (or last) run was shuffled with; 0 when it runs in declared order.
VARNO_TEST_DECL unsigned int shuffle_seed();

// Flushes the files that take the log and the report, when files were asked for.
VARNO_TEST_DECL void flush_output_files();

// Ends the final report with what was asked for beyond it (the slowest test cases, the results
// that differed between repeats).
VARNO_TEST_DECL void finish_report();

// The program's exit code for the master suite's result code `last`: with --repeat or
// --until_failure, the worst of every repeat's (an error, 200, before a failed check, 201).
VARNO_TEST_DECL int worst_repeat_result_code(int last);

// The master suite, or null before the tree is built.
VARNO_TEST_DECL test_suite const* master_suite_or_null();

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// Supplied by the test program: builds the test tree and returns its root, the master suite.
varno::unit_test::test_suite* init_unit_test_suite(int argc, char* argv[]);

#include <varno/test/unit_test_suite.hpp>

namespace varno {
namespace unit_test {
namespace framework {

template <> inline test_case const& get<test_case>(test_unit_id id)
{
    return static_cast<test_case const&>(get(id, tut_case));
}
template <> inline test_suite const& get<test_suite>(test_unit_id id)
{
    return static_cast<test_suite const&>(get(id, tut_suite));
}
template <> inline test_unit const& get<test_unit>(test_unit_id id)
{
    return get(id, tut_any);
}

} // namespace framework
} // namespace unit_test
} // namespace varno

#endif
