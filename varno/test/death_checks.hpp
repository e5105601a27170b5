// Death checks: VARNO_L_EXIT(statement, code), VARNO_L_SIGNAL(statement, signal) and
// VARNO_L_DEATH(statement, stderr_pattern) run the statement in a forked child process and check
// how that process ended. The check fails, saying what happened instead, when the statement
// returns, ends otherwise than predicted, or is still running at the test case's time limit (60
// seconds when the case has none); the child's standard output and error are captured, and the
// first lines of its error are shown with a failure.
//
// In the child the statement runs alone: the test run's observers, log and exit handlers are
// cut off, the signals get their default actions, and whatever ends it (a return, exit, abort,
// a signal, std::terminate) ends that process only. A program with other threads running gets a
// warning, since forking a threaded process is unsafe: the child has only the forking thread,
// and a lock another thread held stays locked there.
#ifndef VARNO_TEST_DEATH_CHECKS_HPP
#define VARNO_TEST_DEATH_CHECKS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/test_tools.hpp>

#include <cstddef>
#include <type_traits>

namespace varno {
namespace unit_test {
namespace ut_detail {

// What the statement of a death check is expected to do.
struct death_prediction {
    enum kind_t { exits_with, killed_by, dies } kind;
    int value; // the exit code, or the signal number
    // For dies: a regular expression (ECMAScript) searched for in the child's standard error;
    // empty: any standard error.
    unit_test::const_string stderr_pattern;
};

// Runs `statement(state)` in a child process and reports the check at level `tl`.
VARNO_TEST_DECL void check_death(tool_level tl, death_prediction const& prediction, void (*statement)(void*),
                                 void* state, char const* statement_text, char const* file, std::size_t line);

template <typename F> void run_death_statement(void* f)
{
    (*static_cast<F*>(f))();
}

template <typename F>
inline void check_death_of(tool_level tl, death_prediction const& prediction, F&& statement,
                           char const* statement_text, char const* file, std::size_t line)
{
    check_death(tl, prediction, &run_death_statement<std::remove_reference_t<F>>, &statement, statement_text,
                file, line);
}

} // namespace ut_detail
} // namespace unit_test

namespace unit_test {
namespace ut_detail {
// Kills and reaps the child of a death check that the test body left by a jump (a time-out, a
// fatal signal), so that no process stays behind; nothing when there is none.
VARNO_TEST_DECL void end_abandoned_death_check();
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#define VARNO_TEST_TOOL_DEATH_(TL, KIND, VALUE, PATTERN, S, SD)                                              \
    ::varno::test_tools::tt_detail::check_death_of(                                                          \
        ::varno::test_tools::tt_detail::TL,                                                                  \
        ::varno::test_tools::tt_detail::death_prediction{                                                    \
            ::varno::test_tools::tt_detail::death_prediction::KIND, (VALUE),                                 \
            ::varno::unit_test::const_string(PATTERN)},                                                      \
        [&]() { S; }, SD, __FILE__, __LINE__)

// The statement's text is taken here, before its macros are expanded (SIGUSR1, not 10).

// The statement ends its process by exit(code), _exit(code) or quick_exit(code):
// "std::abort() is expected to exit with 3, but it was killed by SIGABRT".
#define VARNO_WARN_EXIT(S, CODE) VARNO_TEST_TOOL_DEATH_(WARN, exits_with, CODE, "", S, #S)
#define VARNO_CHECK_EXIT(S, CODE) VARNO_TEST_TOOL_DEATH_(CHECK, exits_with, CODE, "", S, #S)
#define VARNO_REQUIRE_EXIT(S, CODE) VARNO_TEST_TOOL_DEATH_(REQUIRE, exits_with, CODE, "", S, #S)

// The statement's process is ended by the signal (SIGSEGV, SIGABRT, ...):
// "f() is expected to be killed by SIGSEGV, but it returned".
#define VARNO_WARN_SIGNAL(S, SIG) VARNO_TEST_TOOL_DEATH_(WARN, killed_by, SIG, "", S, #S)
#define VARNO_CHECK_SIGNAL(S, SIG) VARNO_TEST_TOOL_DEATH_(CHECK, killed_by, SIG, "", S, #S)
#define VARNO_REQUIRE_SIGNAL(S, SIG) VARNO_TEST_TOOL_DEATH_(REQUIRE, killed_by, SIG, "", S, #S)

// The statement ends its process in any way but returning (a signal, exit, abort, std::terminate),
// and the process's standard error contains a match of the pattern ("" for any):
// "f() is expected to die with standard error matching "bad index", but it returned".
#define VARNO_WARN_DEATH(S, PATTERN) VARNO_TEST_TOOL_DEATH_(WARN, dies, 0, PATTERN, S, #S)
#define VARNO_CHECK_DEATH(S, PATTERN) VARNO_TEST_TOOL_DEATH_(CHECK, dies, 0, PATTERN, S, #S)
#define VARNO_REQUIRE_DEATH(S, PATTERN) VARNO_TEST_TOOL_DEATH_(REQUIRE, dies, 0, PATTERN, S, #S)

#endif
