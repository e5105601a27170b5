// The isolated run's scheduling: which slot's worker runs which case, when workers are made and
// ended, and the walk that waits for each case and replays it in tree order. The worker itself
// (and how it is executed anew) is worker.hpp, what it shares with the run's process
// worker_board.hpp, its captured output capture_files.hpp, its messages case_protocol.hpp, what
// it sends case_recorder.hpp, their replay case_replay.hpp, and what a case whose worker died
// reports case_causes.hpp.
//
// Each of the `jobs` slots holds at most one worker at a time and owns what its workers need, made
// when it first gets one: its capture files and its board.
//
// A worker runs the cases it is sent, one after another, until its command socket closes. After a
// case that ended by a caught fatal signal, a time-out or a critical error, whose body was left by
// a jump, the worker retires, and a fresh one takes the cases it had not begun; a worker that dies
// takes only the case it was running with it. With --isolate=fresh a worker runs one case and
// exits, so that every case sees the program as it was when the run began.
//
// With more than one job, the cases ahead of the walk are handed out early, in chunks that shrink
// as the run nears its end, and wait, finished, for their turn. A new worker is made only while
// the run's process is kept waiting, so that a suite of trivial cases, which the run's process
// cannot replay faster than a worker or two runs them, does not pay for a worker per core. A
// case that depends on other units, or lies in a suite that does, is handed out only when the
// walk reaches it, since only then is it known whether it runs at all.
//
// The run's process has no threads of its own; it takes from the rings while they hold something
// and otherwise sleeps in poll on the workers' doorbells. Whatever a worker does (dies by a
// signal, exits, writes over its board, stops in the middle of a message, hangs past its case's
// time limit) becomes an error of the case it was running, and the run goes on.
#ifndef VARNO_TEST_IMPL_ISOLATED_RUNNER_IPP
#define VARNO_TEST_IMPL_ISOLATED_RUNNER_IPP

#include <varno/test/isolation/isolated_runner.hpp>
#include <varno/test/isolation/capture_files.hpp>
#include <varno/test/isolation/case_causes.hpp>
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/isolation/case_record.hpp>
#include <varno/test/isolation/case_replay.hpp>
#include <varno/test/isolation/worker.hpp>
#include <varno/test/isolation/worker_board.hpp>
#include <varno/test/detail/log_replay.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace isolated_run {

struct slot {
    pid_t pid = -1;  // the worker, or -1 while the slot has none
    int fd = -1;     // the read end of its doorbell
    int cmd_fd = -1; // the run's end of the socket that takes its commands
    int out_fd = -1;
    int err_fd = -1;
    int board_fd = -1; // the board's memory, for a worker that is executed anew
    worker_board* board = nullptr;
    // Received and not yet cut into cases; how much of the ring that was (kept here, since a body
    // can write over the ring's own count).
    std::string stream;
    std::uint64_t taken = 0;
    // The records sent to the worker and not yet done, in the order it runs them.
    std::deque<std::size_t> queue;
    // How much of the captures the slot's cases have had so far.
    std::uint64_t out_seen = 0, err_seen = 0;
    // Why the run's process ended the worker, for the case it was running.
    bool timed_out = false;
    bool runaway = false;
    bool malformed = false;
    // Cases the slot's present worker has ended.
    std::size_t ended = 0;
    // Whether the slot ever had a worker; whether it makes no more, since one could not be made.
    bool had_worker = false;
    bool retired = false;
};

} // namespace isolated_run

using namespace isolated_run;

namespace {

using clock_type = std::chrono::steady_clock;

// A case may run this long past its own time limit (which its monitor enforces itself) before
// the run's process ends its worker: the monitor's report is preferred while it can still come.
std::chrono::seconds const TIME_LIMIT_GRACE(1);
// How often the run's process looks for a worker that ended while something else (a process the
// test body started) keeps its channel open.
int const POLL_TICK_MS = 100;
// How often the run's process looks at a worker that closed its doorbell: its ring and its end
// can only be found by looking.
int const NO_DOORBELL_TICK_MS = 5;
// The run's process makes another worker when it waited for its workers at least half of the
// time since it made the last one, and for this long at least.
std::chrono::microseconds const WAIT_BEFORE_NEW_WORKER(1000);
// The largest number of cases sent in one command: enough that a suite of trivial cases costs a
// command per hundred of them, few enough that no worker hoards the end of the run.
std::size_t const MAX_CHUNK = 128;
// About how much work one command hands out, once the cases' times are known: the most by which
// one worker can finish after the others.
std::uint64_t const CHUNK_WORK_US = 2000;
// More than this from one case is taken as runaway output.
std::size_t const MAX_CASE_STREAM = std::size_t(1) << 30;

// Lists the cases in the order the walk will visit them. A case may start early when neither it
// nor any suite around it depends on other units: then the walk is sure to reach it and run it.
class case_planner : public test_tree_visitor {
public:
    explicit case_planner(std::vector<planned_case>& plan) : m_plan(plan) {}

    void visit(test_case const& tc) override
    {
        m_plan.push_back({&tc, m_suites_with_dependencies == 0 && !tc.has_dependencies()});
    }
    bool test_suite_start(test_suite const& ts) override
    {
        m_dependent.push_back(ts.has_dependencies());
        if (m_dependent.back())
            ++m_suites_with_dependencies;
        return true;
    }
    void test_suite_finish(test_suite const&) override
    {
        if (m_dependent.back())
            --m_suites_with_dependencies;
        m_dependent.pop_back();
    }

private:
    std::vector<planned_case>& m_plan;
    std::vector<bool> m_dependent;
    unsigned m_suites_with_dependencies = 0;
};

} // namespace

struct isolated_runner::impl {
    impl(unsigned int jobs, bool one_case_per_worker, body_runner run_body, case_event_target& target)
        : m_slots(jobs == 0 ? 1 : jobs), m_one_case(one_case_per_worker), m_run_body(run_body),
          m_target(target)
    {
        // A program that ignores SIGCHLD (or asks not to keep ended children) would have its
        // workers reaped by the system, and how they ended lost: the run waits for them itself,
        // and the program's action is put back at its end and in every worker.
        if (::sigaction(SIGCHLD, nullptr, &m_program_sigchld) == 0 &&
            (m_program_sigchld.sa_handler == SIG_IGN || (m_program_sigchld.sa_flags & SA_NOCLDWAIT) != 0)) {
            struct sigaction keep = m_program_sigchld;
            if (keep.sa_handler == SIG_IGN)
                keep.sa_handler = SIG_DFL;
            keep.sa_flags &= ~SA_NOCLDWAIT;
            m_sigchld_changed = ::sigaction(SIGCHLD, &keep, nullptr) == 0;
        }
        // A program with threads gets workers that run the program anew (its static initializers
        // and its tree building included): a copy made by fork alone would hold the locks its
        // other threads held, for ever.
        if (has_other_threads()) {
            m_arguments = program_arguments();
            m_execute_workers = !m_arguments.empty();
            m_fingerprint = tree_fingerprint();
        }
    }

    // A slot's board and captures, made when it first gets a worker: a run of few cases, or of
    // cases a few workers keep up with, pays for no more. A mapping per slot, so that a worker
    // keeps only its own. 0, or the error that keeps the slot from starting workers.
    int equip(slot& s) const
    {
        // A worker executed anew maps the board from a descriptor; one made by fork alone
        // inherits the mapping.
        if (s.board == nullptr && (s.board = make_board(m_execute_workers, s.board_fd)) == nullptr)
            return errno;
        for (int* fd : {&s.out_fd, &s.err_fd})
            if (*fd < 0 && (*fd = capture_file()) < 0)
                return errno;
        return 0;
    }

    // Gives back what an unused slot was equipped with.
    static void unequip(slot& s)
    {
        close_descriptor(s.out_fd);
        close_descriptor(s.err_fd);
        close_descriptor(s.board_fd);
        unmap_board(s.board);
    }

    ~impl()
    {
        // A worker's copy (a body called exit()) owns no process and must not touch the boards.
        if (m_in_worker)
            return;
        m_stopping = true;
        // Every worker is killed first and reaped after, so that their ends overlap.
        for (slot& s : m_slots)
            if (s.pid > 0)
                ::kill(s.pid, SIGKILL);
        for (slot& s : m_slots) {
            stop(s);
            unequip(s);
        }
        restore_program_sigchld();
    }

    void restore_program_sigchld()
    {
        if (m_sigchld_changed)
            ::sigaction(SIGCHLD, &m_program_sigchld, nullptr);
        m_sigchld_changed = false;
    }

    // ---- Workers.

    // Makes a worker in slot `si` that runs the given records first.
    void start_worker(std::size_t si, std::vector<std::size_t> const& records)
    {
        slot& s = m_slots[si];
        if (m_tree_differs) {
            fail_to_start(si, records, 0);
            return;
        }
        if (int const error = equip(s)) {
            worker_not_started(si, records, error);
            return;
        }
        // What the run's process has written but not yet passed on would otherwise be written
        // again by a worker that flushes or exits.
        std::cout.flush();
        std::cerr.flush();
        std::clog.flush();
        std::fflush(nullptr);
        log_replay::flush_streams();

        std::vector<test_unit_id> ids;
        ids.reserve(records.size());
        for (std::size_t r : records)
            ids.push_back(m_records[r].tc->p_id);
        s.board->running = INV_TEST_UNIT_ID;
        s.board->passes.show(0);
        s.board->show_start_error(0);
        s.board->ended = 0;
        s.board->ring.written = s.board->ring.taken = 0;
        s.taken = 0;
        s.board->ring.reader_waits = 0;

        // Messages come back through the ring, with a pipe for the doorbell; commands go out
        // through a socket, which a send to a dead worker cannot turn into a SIGPIPE.
        int fds[2] = {-1, -1}, cmd[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, cmd) != 0) {
            int const error = errno;
            for (int fd : {fds[0], fds[1]})
                if (fd >= 0)
                    ::close(fd);
            worker_not_started(si, records, error);
            return;
        }
        // Everything a worker executed anew needs is made before the fork: its child may only make
        // calls that take no lock.
        worker_descriptors const given{fds[1], cmd[1], s.board_fd, s.out_fd, s.err_fd};
        execution_plan exec;
        if (m_execute_workers)
            prepare_execution(exec, m_arguments, given, m_one_case, m_fingerprint);
        pid_t pid = ::fork();
        // A limit on processes may only be reached for a moment (a worker that ended is still
        // being reaped): the last slot that can make workers tries a few more times before its
        // cases fail.
        for (unsigned attempt = 0; pid < 0 && errno == EAGAIN && attempt < 5 && only_usable_slot(si); ++attempt) {
            struct timespec const pause = {0, 1000000L << attempt};
            ::nanosleep(&pause, nullptr);
            pid = ::fork();
        }
        if (pid < 0) {
            int const error = errno;
            for (int fd : {fds[0], fds[1], cmd[0], cmd[1]})
                ::close(fd);
            worker_not_started(si, records, error);
            return;
        }
        if (pid == 0 && m_execute_workers)
            execute_worker(exec, given, *s.board, m_sigchld_changed ? &m_program_sigchld : nullptr);
        if (pid == 0) {
            ::close(fds[0]);
            ::close(cmd[0]);
            // Nothing of the other slots: a body that writes where it should not cannot reach
            // another case's output.
            int const out_fd = s.out_fd, err_fd = s.err_fd;
            for (slot& any : m_slots) {
                for (int fd : {any.fd, any.cmd_fd, any.out_fd, any.err_fd})
                    if (fd >= 0 && fd != out_fd && fd != err_fd)
                        ::close(fd);
                // This process's copy of the runner owns no other process: a body that ends with
                // exit() runs its destructor, which must not end the other workers.
                any.pid = -1;
                any.fd = any.cmd_fd = any.out_fd = any.err_fd = -1;
                any.queue.clear();
                // Nor their boards: a body that writes over memory reaches only its own.
                if (&any != &s)
                    unmap_board(any.board);
            }
            m_in_worker = m_stopping = true;
            // The body sees SIGCHLD as the program left it.
            restore_program_sigchld();
            worker_process({fds[1], cmd[1], out_fd, err_fd, s.board, m_run_body, &ids, m_one_case});
        }
        ::close(fds[1]);
        ::close(cmd[1]);
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        m_last_worker_added = clock_type::now();
        m_waited = std::chrono::microseconds(0);
        s.pid = pid;
        s.fd = fds[0];
        s.cmd_fd = cmd[0];
        s.ended = 0;
        s.had_worker = true;
        if (m_execute_workers)
            send_command(s, ids);
        for (std::size_t r : records) {
            m_records[r].sent = true;
            m_records[r].slot = si;
            s.queue.push_back(r);
        }
    }

    // Whether every other slot has given up making workers.
    bool only_usable_slot(std::size_t si) const
    {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (i != si && !m_slots[i].retired)
                return false;
        return true;
    }

    // No worker could be made in slot `si`. While another slot may make one, this slot makes no
    // more (the run goes on with fewer jobs, and says so once) and its records go back to be
    // handed out again; only when no slot is left do they fail, with the reason.
    void worker_not_started(std::size_t si, std::vector<std::size_t> const& records, int error)
    {
        if (only_usable_slot(si)) {
            fail_to_start(si, records, error);
            return;
        }
        slot& s = m_slots[si];
        s.retired = true;
        if (!s.had_worker)
            unequip(s);
        if (!m_warned_of_fewer_jobs) {
            m_warned_of_fewer_jobs = true;
            std::cout.flush();
            std::cerr << "Varno.Test warning: a worker process could not be started (error " << error
                      << "); the run goes on with fewer jobs" << std::endl;
        }
        for (std::size_t r : records) {
            m_records[r].sent = false;
            if (m_planned && r < m_next_to_send)
                m_next_to_send = r;
        }
    }

    // The records a worker could not be made for fail with the reason.
    void fail_to_start(std::size_t si, std::vector<std::size_t> const& records, int error)
    {
        for (std::size_t r : records) {
            case_record& rec = m_records[r];
            rec.sent = rec.done = true;
            rec.slot = si;
            rec.start_errno = error;
            rec.tree_differs = m_tree_differs;
            rec.out_begin = rec.out_end = m_slots[si].out_seen;
            rec.err_begin = rec.err_end = m_slots[si].err_seen;
        }
    }

    // Hands records to slot `si`'s worker, making one if the slot has none.
    void send(std::size_t si, std::vector<std::size_t> const& records)
    {
        slot& s = m_slots[si];
        if (s.pid < 0) {
            start_worker(si, records);
            return;
        }
        m_ids.clear();
        for (std::size_t r : records)
            m_ids.push_back(m_records[r].tc->p_id);
        send_command(s, m_ids);
        for (std::size_t r : records) {
            m_records[r].sent = true;
            m_records[r].slot = si;
            s.queue.push_back(r);
        }
    }

    void send_command(slot& s, std::vector<test_unit_id> const& ids)
    {
        m_command.clear();
        case_protocol::append_command(m_command, ids.data(), ids.size());
        // A worker that died meanwhile refuses it; its end hands the records to the next one.
        char const* p = m_command.data();
        std::size_t left = m_command.size();
        while (left > 0) {
            ssize_t const n = ::send(s.cmd_fd, p, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    // Ends a slot's worker and forgets the cases it had.
    void stop(slot& s)
    {
        if (s.pid > 0) {
            ::kill(s.pid, SIGKILL);
            while (::waitpid(s.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        s.pid = -1;
        close_descriptor(s.fd);
        close_descriptor(s.cmd_fd);
        s.queue.clear();
        s.stream.clear();
        s.timed_out = s.runaway = s.malformed = false;
        if (s.board != nullptr)
            s.board->running = INV_TEST_UNIT_ID;
        skip_output(s);
    }

    // What the slot's captures hold now belongs to no case to come (a case stopped midway wrote
    // it): the next case's part begins after it.
    static void skip_output(slot& s)
    {
        s.out_seen = std::max(s.out_seen, file_size(s.out_fd));
        s.err_seen = std::max(s.err_seen, file_size(s.err_fd));
    }

    // Cuts the cases the worker has ended from what it sent, in the order it ran them.
    void take_cases(slot& s)
    {
        std::size_t pos = 0;
        while (!s.queue.empty() && !s.malformed) {
            case_protocol::case_frame const frame =
                case_protocol::frame_case(s.stream.data() + pos, s.stream.size() - pos);
            if (frame.status == case_protocol::decode_result::truncated)
                break;
            if (frame.status == case_protocol::decode_result::malformed) {
                // The worker can no longer be understood: the case it is in fails, and the
                // cases after it go to another worker.
                s.malformed = true;
                ::kill(s.pid, SIGKILL);
                break;
            }
            case_record& r = m_records[s.queue.front()];
            s.queue.pop_front();
            r.stream.assign(s.stream.data() + pos, frame.size);
            r.complete = r.done = true;
            give_output(s, r, frame.stdout_size, frame.stderr_size);
            ++s.ended;
            m_case_time_us += frame.elapsed;
            ++m_cases_timed;
            pos += frame.size;
        }
        if (pos > 0)
            s.stream.erase(0, pos);
    }

    // A case's part of the slot's captures: from where the last case's ended to these sizes (no
    // further than the files go: the sizes come from memory a body can write over).
    static void give_output(slot& s, case_record& r, std::uint64_t out_size, std::uint64_t err_size)
    {
        if (out_size > s.out_seen)
            out_size = std::min(out_size, file_size(s.out_fd));
        if (err_size > s.err_seen)
            err_size = std::min(err_size, file_size(s.err_fd));
        r.out_begin = s.out_seen;
        r.err_begin = s.err_seen;
        s.out_seen = r.out_end = out_size > s.out_seen ? out_size : s.out_seen;
        s.err_seen = r.err_end = err_size > s.err_seen ? err_size : s.err_seen;
    }

    // After the worker was reaped with `status`: the case it was running fails, the cases it had
    // not begun go to a new worker.
    void worker_ended(std::size_t si, int status)
    {
        slot& s = m_slots[si];
        // Whatever the worker left in its ring.
        take_from_ring(s);
        close_descriptor(s.fd);
        close_descriptor(s.cmd_fd);
        s.pid = -1;
        std::int32_t const start_error = m_execute_workers ? s.board->shown_start_error() : 0;
        if (s.ended == 0 && start_error != 0 && !s.queue.empty() && !m_stopping) {
            // A worker executed anew that could not be executed, or found another tree.
            std::vector<std::size_t> const rest(s.queue.begin(), s.queue.end());
            s.queue.clear();
            s.stream.clear();
            s.timed_out = s.runaway = s.malformed = false;
            skip_output(s);
            if (start_error == TREE_DIFFERS) {
                m_tree_differs = true;
                fail_to_start(si, rest, 0);
            } else {
                worker_not_started(si, rest, start_error);
            }
            return;
        }
        if (!s.queue.empty()) {
            case_record& r = m_records[s.queue.front()];
            worker_board const& board = *s.board;
            bool const running = __atomic_load_n(&board.running, __ATOMIC_ACQUIRE) == r.tc->p_id;
            std::uint64_t const ended = __atomic_load_n(&board.ended, __ATOMIC_ACQUIRE);
            // A worker that ended no case takes the first with it, whatever its board says: a
            // worker that cannot even begin is not made again and again.
            if (s.malformed || running || s.ended == 0) {
                s.queue.pop_front();
                r.stream.assign(s.stream.data(), s.stream.size());
                r.complete = false;
                r.done = true;
                r.wait_status = status;
                r.timed_out = s.timed_out;
                r.runaway = s.runaway;
                r.malformed = s.malformed;
                if (running) {
                    take_passes_shown(r, board.passes);
                    std::int64_t const ran = steady_ns() - board.started_ns;
                    r.elapsed = ran > 0 ? static_cast<unsigned long>(ran / 1000) : 0;
                    give_output(s, r, file_size(s.out_fd), file_size(s.err_fd));
                } else if (ended > s.ended && ended - s.ended <= BOARD_MEMORY) {
                    // It ran on past the garbage it sent: its part ends where its board says.
                    case_end_mark const& mark = board.recent[s.ended % BOARD_MEMORY];
                    take_passes_shown(r, mark.passes);
                    give_output(s, r, mark.stdout_size, mark.stderr_size);
                } else {
                    give_output(s, r, file_size(s.out_fd), file_size(s.err_fd));
                }
            }
        }
        s.stream.clear();
        s.timed_out = s.runaway = s.malformed = false;
        s.board->running = INV_TEST_UNIT_ID;
        skip_output(s);
        if (!s.queue.empty()) {
            std::vector<std::size_t> const rest(s.queue.begin(), s.queue.end());
            s.queue.clear();
            if (!m_stopping)
                start_worker(si, rest);
        }
    }

    // The passes a dead worker's board shows for its case; a count that fails its check was
    // written over, and the case's results are refused as malformed.
    static void take_passes_shown(case_record& r, shown_count const& shown)
    {
        shown_count const seen = shown;
        if (seen.intact())
            r.passes_shown = seen.value;
        else
            r.malformed = true;
    }

    // Looks for the end of a slot's worker; `block` only for a worker that was sent SIGKILL, which
    // ends whatever it was doing (stopped, or blocking every other signal).
    void reap(std::size_t si, bool block)
    {
        slot& s = m_slots[si];
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(s.pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r < 0)
            status = UNKNOWN_STATUS; // reaped by someone else: how it ended is not known
        if (r != 0)
            worker_ended(si, status);
    }

    // After a worker's doorbell ended: a worker that exits is reaped within moments, so that its
    // slot takes the next case at once; one that only closed the doorbell (and goes on, or
    // stopped) is watched from then on.
    void reap_soon(std::size_t si)
    {
        for (int look = 0; look < 40 && m_slots[si].pid > 0; ++look) {
            if (look > 0) {
                struct timespec const moment = {0, 50000};
                ::nanosleep(&moment, nullptr);
            }
            reap(si, false);
        }
    }

    // Takes what the worker has appended to its ring and cuts the cases it ended; true if
    // anything came.
    bool take_from_ring(slot& s)
    {
        if (s.malformed)
            return false;
        ring_take const took = isolated_run::take_from_ring(s.board->ring, s.taken, s.stream);
        if (took == ring_take::overrun) {
            // The worker cannot be understood.
            if (s.pid > 0)
                ::kill(s.pid, SIGKILL);
            s.malformed = true;
        }
        if (took != ring_take::took)
            return false;
        take_cases(s);
        if (s.stream.size() > MAX_CASE_STREAM && !s.runaway) {
            s.runaway = true;
            if (s.pid > 0)
                ::kill(s.pid, SIGKILL);
        }
        return true;
    }

    // Ends the worker whose running case is past its time limit (and the grace after it).
    void enforce_time_limits()
    {
        std::int64_t const now = steady_ns();
        for (slot& s : m_slots) {
            if (s.pid < 0 || s.queue.empty() || s.timed_out)
                continue;
            test_case const& tc = *m_records[s.queue.front()].tc;
            if (tc.p_timeout.get() == 0 || __atomic_load_n(&s.board->running, __ATOMIC_ACQUIRE) != tc.p_id)
                continue;
            std::int64_t const limit_ns =
                (static_cast<std::int64_t>(tc.p_timeout.get()) + TIME_LIMIT_GRACE.count()) * 1000000000;
            if (now - __atomic_load_n(&s.board->started_ns, __ATOMIC_RELAXED) >= limit_ns) {
                s.timed_out = true;
                ::kill(s.pid, SIGKILL);
            }
        }
    }

    // Takes what the workers have sent, and sleeps until more comes or a tick has passed only if
    // nothing had. `waiting`: the walk waits for a case; the time counts towards another worker.
    void pump(bool waiting)
    {
        bool any_live = false, got = false;
        for (slot& s : m_slots) {
            if (s.pid < 0)
                continue;
            any_live = true;
            got = take_from_ring(s) || got;
        }
        if (!any_live)
            return;
        auto const now = clock_type::now();
        // Once a tick, even while messages flow: the workers that ended.
        bool const look_for_ended = now - m_last_look >= std::chrono::milliseconds(POLL_TICK_MS);
        if (!got || look_for_ended)
            watch(waiting && !got, look_for_ended);
        enforce_time_limits();
        fill(m_add_worker);
        m_add_worker = false;
    }

    // Polls the doorbells: sleeps on them when `sleep` (with every ring found empty once more
    // after saying so, so that no doorbell is missed), reaps the workers whose doorbells ended.
    void watch(bool sleep, bool look_for_ended)
    {
        m_poll.clear();
        m_poll_slots.clear();
        bool without_doorbell = false;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].pid < 0)
                continue;
            if (m_slots[i].fd < 0) {
                without_doorbell = true;
                continue;
            }
            m_poll.push_back({m_slots[i].fd, POLLIN, 0});
            m_poll_slots.push_back(i);
        }
        int timeout = 0;
        if (sleep) {
            for (std::size_t si : m_poll_slots)
                __atomic_store_n(&m_slots[si].board->ring.reader_waits, 1u, __ATOMIC_SEQ_CST);
            bool arrived = false;
            for (std::size_t si : m_poll_slots) {
                message_ring const& r = m_slots[si].board->ring;
                arrived = arrived || __atomic_load_n(&r.written, __ATOMIC_SEQ_CST) != m_slots[si].taken;
            }
            timeout = arrived ? 0 : may_add_worker() ? 1 : without_doorbell ? NO_DOORBELL_TICK_MS : POLL_TICK_MS;
        }
        auto const before = clock_type::now();
        int const ready = ::poll(m_poll.data(), m_poll.size(), timeout);
        auto const after = clock_type::now();
        if (sleep) {
            for (std::size_t si : m_poll_slots)
                __atomic_store_n(&m_slots[si].board->ring.reader_waits, 0u, __ATOMIC_SEQ_CST);
            m_waited += std::chrono::duration_cast<std::chrono::microseconds>(after - before);
            // The workers keep the walk waiting: another one helps.
            m_add_worker = m_waited >= WAIT_BEFORE_NEW_WORKER && 2 * m_waited >= after - m_last_worker_added;
        }
        if (look_for_ended)
            m_last_look = after;
        if (ready < 0)
            return; // interrupted: the caller comes back
        for (std::size_t k = 0; k < m_poll.size(); ++k) {
            std::size_t const si = m_poll_slots[k];
            if (m_poll[k].revents == 0) {
                // A worker that ended while a process of its own holds its doorbell open.
                if (look_for_ended)
                    reap(si, false);
                continue;
            }
            // The doorbell's bytes say only that there is something to take. Its end says that the
            // worker ended or closed it (a body may close every descriptor it holds, and stop):
            // the worker is looked for without waiting, and watched by its ring and its time
            // limit from then on.
            ssize_t n;
            while ((n = ::read(m_slots[si].fd, m_doorbell_bytes, sizeof m_doorbell_bytes)) > 0 || (n < 0 && errno == EINTR)) {
            }
            bool const closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            take_from_ring(m_slots[si]);
            if (closed) {
                close_descriptor(m_slots[si].fd);
                reap_soon(si);
            }
        }
        // The workers without a doorbell: each look may find them ended.
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].pid > 0 && m_slots[i].fd < 0)
                reap(i, false);
    }

    // ---- Handing out the plan.

    // Another worker may be made: the plan has cases to hand out and a slot has no worker.
    bool may_add_worker() const
    {
        if (!m_planned || m_one_case || m_next_to_send >= m_plan.size())
            return false;
        for (slot const& s : m_slots)
            if (s.pid < 0 && !s.retired)
                return true;
        return false;
    }

    // Cases per command: a quarter of each worker's share of what is left, so that the chunks
    // shrink as the run nears its end and no worker is left with a long tail.
    // Once cases have ended, also no more than about CHUNK_WORK_US of their average work.
    std::size_t chunk_size() const
    {
        if (m_one_case)
            return 1;
        std::size_t const left = m_plan.size() - m_next_to_send;
        std::size_t chunk = left / (4 * m_slots.size());
        if (m_cases_timed > 0) {
            std::uint64_t const average = m_case_time_us / m_cases_timed + 1;
            std::size_t const share = (left + m_slots.size() - 1) / m_slots.size();
            chunk = std::min<std::size_t>(share, static_cast<std::size_t>(CHUNK_WORK_US / average));
        }
        return chunk < 1 ? 1 : chunk > MAX_CHUNK ? MAX_CHUNK : chunk;
    }

    // The slot that takes the next chunk of early cases, or npos. A live worker takes more once
    // fewer than a chunk of cases wait for it; a new one is made when `add_worker` says so, or
    // when there is none.
    std::size_t slot_for_early(std::size_t chunk, bool add_worker) const
    {
        std::size_t const none = std::size_t(-1);
        std::size_t best = none, empty = none, live = 0, without = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            slot const& s = m_slots[i];
            if (s.retired)
                continue;
            if (s.pid < 0) {
                ++without;
                if (empty == none)
                    empty = i;
                continue;
            }
            ++live;
            if (!m_one_case && s.queue.size() < chunk && (best == none || s.queue.size() < m_slots[best].queue.size()))
                best = i;
        }
        if (best != none)
            return best;
        if (empty == none)
            return none;
        if (m_one_case) {
            // One slot is kept for the case the walk is at, until that case has been handed out.
            bool const cursor_waits = m_cursor < m_plan.size() && !m_records[m_cursor].sent &&
                                      m_next_to_send != m_cursor;
            return without > 1 || !cursor_waits ? empty : none;
        }
        return add_worker || live == 0 ? empty : none;
    }

    // Hands out cases ahead of the walk while workers can take them.
    void fill(bool add_worker)
    {
        if (!m_planned)
            return;
        while (m_next_to_send < m_plan.size()) {
            if (m_records[m_next_to_send].sent) {
                ++m_next_to_send;
                continue;
            }
            if (!m_plan[m_next_to_send].may_start_early) {
                // The walk hands it out when it gets there. With one job nothing passes it, so
                // that the worker runs the cases in the order of the tree.
                if (m_slots.size() == 1)
                    return;
                ++m_next_to_send;
                continue;
            }
            std::size_t const chunk = chunk_size();
            std::size_t const si = slot_for_early(chunk, add_worker);
            if (si == std::size_t(-1))
                return;
            if (m_slots[si].pid < 0)
                add_worker = false;
            m_chunk.clear();
            while (m_chunk.size() < chunk && m_next_to_send < m_plan.size() &&
                   m_plan[m_next_to_send].may_start_early && !m_records[m_next_to_send].sent)
                m_chunk.push_back(m_next_to_send++);
            send(si, m_chunk);
        }
    }

    // Hands out the case the walk is at: to an idle worker, a new one, or the least busy.
    void hand_out(std::size_t record)
    {
        for (;;) {
            // While the walk waited, the case may have gone out with the early ones.
            if (m_records[record].sent)
                return;
            std::size_t idle = std::size_t(-1), empty = std::size_t(-1), least = std::size_t(-1);
            for (std::size_t i = 0; i < m_slots.size(); ++i) {
                slot const& s = m_slots[i];
                if (s.pid < 0) {
                    if (empty == std::size_t(-1) && !s.retired)
                        empty = i;
                } else if (!m_one_case) {
                    if (s.queue.empty() && idle == std::size_t(-1))
                        idle = i;
                    if (least == std::size_t(-1) || s.queue.size() < m_slots[least].queue.size())
                        least = i;
                }
            }
            std::size_t const si = idle != std::size_t(-1) ? idle : empty != std::size_t(-1) ? empty : least;
            if (si != std::size_t(-1)) {
                m_chunk.assign(1, record);
                send(si, m_chunk);
                // A slot that could not make a worker gave the case back: another one takes it.
                if (m_records[record].sent)
                    return;
                continue;
            }
            // Every slot's one case is still running.
            if (interrupt_signal() != 0)
                return;
            pump(true);
        }
    }

    // The plan entry of a case, or npos.
    std::size_t plan_index(test_case const& tc)
    {
        if (m_plan_index.empty())
            for (std::size_t i = 0; i < m_plan.size(); ++i)
                m_plan_index.emplace(m_plan[i].tc, i);
        auto const it = m_plan_index.find(&tc);
        return it != m_plan_index.end() ? it->second : std::size_t(-1);
    }

    // Abandons the plan: every worker is stopped and its cases forgotten; from now on each case
    // is handed out when the walk reaches it.
    void abandon_plan()
    {
        for (slot& s : m_slots)
            stop(s);
        m_planned = false;
        m_plan.clear();
        m_plan_index.clear();
        m_records.clear();
        m_cursor = m_next_to_send = 0;
    }

    // ---- Replaying, in the walk's order.

    unsigned long replay(std::size_t record)
    {
        case_record& rec = m_records[record];
        case_replayer r(m_target);
        case_protocol::decode_result result = case_protocol::decode(rec.stream.data(), rec.stream.size(), r);
        if (rec.malformed)
            result = case_protocol::decode_result::malformed;

        // Passes shown on the board after the last message that went out.
        if (!rec.complete && rec.passes_shown > r.m_passes)
            m_target.passes(rec.passes_shown - r.m_passes);

        // What the run's process found itself reaches the listeners as the monitor's report would.
        if (result != case_protocol::decode_result::complete) {
            std::string const cause = result == case_protocol::decode_result::malformed &&
                                              rec.interrupted_by == 0
                                          ? std::string("test case process sent malformed results")
                                          : cause_of_death(rec);
            framework::exception_caught(execution_exception(code_of_death(rec), const_string(cause.data(), cause.size())));
            framework::test_unit_aborted();
        } else if (r.m_capture_failed) {
            // The body ran to its end, but what it wrote cannot all be shown.
            char const cause[] = "test case output could not be captured in full";
            framework::exception_caught(
                execution_exception(execution_exception::system_error, const_string(cause, sizeof cause - 1)));
            framework::test_unit_aborted();
        }

        // The body's own output, after its events and before the case's end.
        slot const& s = m_slots[rec.slot];
        if (rec.out_end > rec.out_begin)
            pass_on_capture(s.out_fd, rec.out_begin, rec.out_end, std::cout);
        if (rec.err_end > rec.err_begin)
            pass_on_capture(s.err_fd, rec.err_begin, rec.err_end, std::cerr);

        unsigned long const elapsed = r.m_ended ? r.m_elapsed : rec.elapsed;
        rec.stream.release();
        return elapsed;
    }

    unsigned long run(test_case const& tc)
    {
        std::size_t record = std::size_t(-1);
        if (m_planned) {
            // Usually the next entry of the plan. The walk can leave the plan's order when it
            // skips a suite in a random run (the shuffle of what follows draws other numbers), and
            // it passes over the cases of skipped units: the case is then looked up, and the
            // cases handed out early are still replayed whenever the walk reaches them.
            std::size_t i = m_cursor;
            if (i >= m_plan.size() || m_plan[i].tc != &tc)
                i = plan_index(tc);
            if (i != std::size_t(-1)) {
                m_cursor = i;
                if (m_next_to_send < i)
                    m_next_to_send = i;
                record = i;
            }
        }
        if (record == std::size_t(-1)) {
            m_records.emplace_back();
            m_records.back().tc = &tc;
            record = m_records.size() - 1;
        }
        if (!m_records[record].sent)
            hand_out(record);
        fill(false);
        while (!m_records[record].done && interrupt_signal() == 0)
            pump(true);
        if (int const sig = interrupt_signal()) {
            // The run ends as a serial one does: this case stopped as interrupted, no other runs.
            m_interrupted = true;
            m_stopping = true;
            case_record& rec = m_records[record];
            if (!rec.done) {
                if (rec.sent && m_slots[rec.slot].pid > 0) {
                    ::kill(m_slots[rec.slot].pid, SIGKILL);
                    reap(rec.slot, true);
                }
                if (!rec.done) {
                    rec.done = true;
                    rec.complete = false;
                    rec.out_begin = rec.out_end = m_slots[rec.slot].out_seen;
                    rec.err_begin = rec.err_end = m_slots[rec.slot].err_seen;
                }
                rec.interrupted_by = sig;
            }
            for (slot& other : m_slots)
                stop(other);
            m_planned = false;
        }
        unsigned long const elapsed = replay(record);
        if (m_planned) {
            ++m_cursor;
            fill(false);
        } else if (!m_interrupted) {
            m_records.clear();
        }
        return elapsed;
    }

    std::vector<slot> m_slots;
    bool const m_one_case;
    body_runner m_run_body;
    case_event_target& m_target;
    // Set while the workers are being ended: a worker's end hands nothing on.
    bool m_stopping = false;
    // Set in a worker's copy of the runner.
    bool m_in_worker = false;
    bool m_warned_of_fewer_jobs = false;
    // Workers are executed anew (the program has threads), with these arguments; the tree they
    // must register; whether one found another.
    bool m_execute_workers = false;
    std::vector<std::string> m_arguments;
    std::uint64_t m_fingerprint = 0;
    bool m_tree_differs = false;
    // The program's action for SIGCHLD, and whether the run replaced it.
    struct sigaction m_program_sigchld {};
    bool m_sigchld_changed = false;

    clock_type::time_point m_last_look = clock_type::now();
    // The time the walk waited for workers since the last worker was made, and when that was.
    std::chrono::microseconds m_waited{0};
    clock_type::time_point m_last_worker_added = clock_type::now();
    bool m_add_worker = false;
    // The work of the cases ended so far, for the size of a command.
    std::uint64_t m_case_time_us = 0;
    std::uint64_t m_cases_timed = 0;

    bool m_planned = false;
    bool m_interrupted = false;
    std::vector<planned_case> m_plan;
    // Made the first time the walk leaves the plan's order.
    std::unordered_map<test_case const*, std::size_t> m_plan_index;
    // One per plan entry, in its order; or, without a plan, the one case being run.
    std::vector<case_record> m_records;
    std::size_t m_cursor = 0;
    std::size_t m_next_to_send = 0;

    // Scratch space, kept so that a case costs no allocation for it.
    std::vector<pollfd> m_poll;
    std::vector<std::size_t> m_poll_slots;
    std::vector<std::size_t> m_chunk;
    std::vector<test_unit_id> m_ids;
    std::string m_command;
    char m_doorbell_bytes[512];
};

isolated_runner::isolated_runner(unsigned int jobs, bool one_case_per_process, body_runner run_body,
                                 case_event_target& target)
    : m_impl(new impl(jobs, one_case_per_process, run_body, target))
{
}

isolated_runner::~isolated_runner() = default;

void isolated_runner::plan(test_unit_id root)
{
    m_impl->abandon_plan();
    case_planner planner(m_impl->m_plan);
    traverse_test_tree(root, planner);
    m_impl->m_records.resize(m_impl->m_plan.size());
    for (std::size_t i = 0; i < m_impl->m_plan.size(); ++i)
        m_impl->m_records[i].tc = m_impl->m_plan[i].tc;
    m_impl->m_planned = true;
    m_impl->m_cursor = 0;
    m_impl->m_next_to_send = 0;
}

unsigned long isolated_runner::run(test_case const& tc)
{
    return m_impl->run(tc);
}

bool isolated_runner::interrupted() const
{
    return m_impl->m_interrupted;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
