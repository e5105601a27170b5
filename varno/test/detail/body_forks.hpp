// What becomes of a process that a test body forks. The child is the body's, not the run's: it may
// check, write and end as it likes, but one that comes back from the body ends there, its output
// written, instead of going on as a second runner of the program (running the rest of the tree
// and writing a second log and report into the run's streams, or, in a worker, waiting for the
// worker's commands while the worker may wait for it).
#ifndef VARNO_TEST_DETAIL_BODY_FORKS_HPP
#define VARNO_TEST_DETAIL_BODY_FORKS_HPP

#include <varno/test/detail/config.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

class VARNO_TEST_DECL body_forks {
public:
    // Registers the fork handler that marks a child made while a body runs; once per process, at
    // the start of every run. The run's own forks (its workers) come outside any body.
    static void watch();

    // In a child that a body forked, come back from the body: flushes the standard streams and
    // stdio and ends the process. Anywhere else it returns at once, having read one flag.
    static void end_if_body_child();
};

// Lives for one run of a body: a fork while one lives makes a body's child. Runs nest (a body
// that runs a nested run).
class VARNO_TEST_DECL body_run_scope {
public:
    body_run_scope() noexcept;
    ~body_run_scope();

    body_run_scope(body_run_scope const&) = delete;
    body_run_scope& operator=(body_run_scope const&) = delete;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
