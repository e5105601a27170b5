// A worker process of the isolated run: it runs the cases it is sent, one after another, exactly
// as the serial run loop runs them, with a listener and a log formatter that send what the case
// does into its ring (case_recorder.hpp) instead of acting. A worker is made by fork; in a program
// with threads it is then executed anew (the program started again in worker mode, given its
// channels in an environment variable, which is written and read here), since a copy made by fork
// alone would hold the locks the other threads held.
#ifndef VARNO_TEST_ISOLATION_WORKER_HPP
#define VARNO_TEST_ISOLATION_WORKER_HPP

#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/isolation/case_recorder.hpp>
#include <varno/test/isolation/worker_board.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <signal.h>

namespace varno {
namespace unit_test {

class test_case;

namespace ut_detail {
namespace isolated_run {

// Runs a case's body as the serial run loop does, and returns the unit test monitor's level.
using body_runner = int (*)(test_case const& tc);

// What a new worker is given.
struct worker_start {
    int fd;     // the doorbell's write end
    int cmd_fd; // and the commands come from here
    int out_fd;
    int err_fd;
    worker_board* board;
    body_runner run_body;
    std::vector<test_unit_id> const* first; // the cases it runs before it reads any command
    bool one_case;                          // --isolate=fresh: it exits after its case
    listeners_ask wanted;                   // what the run's listeners read, for it to send
};

// After a case that ended at this level the body was left by a jump, or the error was critical:
// the process is not trusted with another case.
bool wears_out(int level);

// The worker's life: runs the cases it is given and the ones its commands name, and ends the
// process when its command channel closes or a case wears it out.
[[noreturn]] void worker_process(worker_start const& w);

// ---- Workers executed anew.

// The environment variable that makes the program a worker of the run that executed it:
// "doorbell,commands,board,stdout,stderr,one case (0 or 1),tree fingerprint (hex),what the run's
// listeners ask (each pass 1 + pass texts 2 + failure texts 4)".
constexpr char WORKER_CHANNEL_VARIABLE[] = "VARNO_TEST_WORKER_CHANNEL";

// The descriptors a worker executed anew keeps: its doorbell's write end, its commands, its
// board's memory and its captures.
struct worker_descriptors {
    int doorbell = -1;
    int commands = -1;
    int board = -1;
    int out = -1;
    int err = -1;
};

// What the child of a fork needs to execute the program as a worker: made before the fork, since
// the child may only make calls that take no lock.
struct execution_plan {
    std::string channel;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// In the run's process: the program's `arguments` (kept alive with the plan) and this
// environment, with the worker's channel in it.
void prepare_execution(execution_plan& exec, std::vector<std::string>& arguments, worker_descriptors const& fds,
                       bool one_case, std::uint64_t fingerprint, listeners_ask wanted);

// In the child of a fork: the program executed anew, keeping the given descriptors, with the
// program's own SIGCHLD action put back when the run changed it. Its own standard output and
// error lead nowhere until it serves as a worker, so that what its start writes (the static
// initializers', a main of its own) reaches no case's capture. An exec that fails is shown on
// the board.
[[noreturn]] void execute_worker(execution_plan const& exec, worker_descriptors const& fds, worker_board& board,
                                 struct sigaction const* program_sigchld);

// Whether the process runs more than one thread now: then a child made by fork alone could
// inherit a lock that a thread of the program held (a logger's, the allocator's), and deadlock.
bool has_other_threads();

// The program's arguments as it was started (what framework::init was given may have been
// shortened by the parameters it took); none when they cannot be read.
std::vector<std::string> program_arguments();

// What identifies the registered test tree: every unit's identifier and name, in the order of the
// suites' members. A worker executed anew runs cases by identifier, so its tree must be the run's.
std::uint64_t tree_fingerprint();

// In a worker executed anew: takes the channel to the run that executed it from the environment
// (and removes it there, so that the bodies' own children never see it); true in such a worker.
// framework::init calls it first and then opens none of the run's output files, which are the
// run's.
bool take_worker_channel();
// Whether this process is such a worker.
bool in_worker();
// In such a worker, once its tree is built and its run begins: serves the run that executed it (if
// the tree is the run's) and ends the process.
[[noreturn]] void serve_as_worker(body_runner run_body);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
