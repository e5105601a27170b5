// The slots of the isolated run and the worker processes in them.
//
// Each of the `jobs` slots holds at most one worker at a time and owns what its workers need, made
// when it first gets one: its capture files and its board.
#ifndef VARNO_TEST_IMPL_WORKER_SLOTS_IPP
#define VARNO_TEST_IMPL_WORKER_SLOTS_IPP

#include <varno/test/isolation/worker_slots.hpp>
#include <varno/test/isolation/capture_files.hpp>
#include <varno/test/isolation/case_causes.hpp>
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/detail/log_replay.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <iostream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

worker_slots::worker_slots(unsigned int jobs, bool one_case, body_runner run_body)
    : m_slots(jobs == 0 ? 1 : jobs), m_one_case(one_case), m_run_body(run_body)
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

worker_slots::~worker_slots()
{
    if (m_in_worker)
        return;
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

void worker_slots::restore_program_sigchld()
{
    if (m_sigchld_changed)
        ::sigaction(SIGCHLD, &m_program_sigchld, nullptr);
    m_sigchld_changed = false;
}

// A slot's board and captures, made when it first gets a worker: a run of few cases, or of
// cases a few workers keep up with, pays for no more. A mapping per slot, so that a worker
// keeps only its own. 0, or the error that keeps the slot from starting workers.
int worker_slots::equip(slot& s) const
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

void worker_slots::unequip(slot& s)
{
    close_descriptor(s.out_fd);
    close_descriptor(s.err_fd);
    close_descriptor(s.board_fd);
    unmap_board(s.board);
}

bool worker_slots::only_usable_slot(std::size_t si) const
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (i != si && !m_slots[i].retired)
            return false;
    return true;
}

int worker_slots::launch(std::size_t si, std::vector<test_unit_id> const& ids)
{
    slot& s = m_slots[si];
    if (int const error = equip(s))
        return error;
    // What the run's process has written but not yet passed on would otherwise be written
    // again by a worker that flushes or exits.
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    log_replay::flush_streams();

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
        return error;
    }
    // Everything a worker executed anew needs is made before the fork: its child may only make
    // calls that take no lock.
    worker_descriptors const given{fds[1], cmd[1], s.board_fd, s.out_fd, s.err_fd};
    listeners_ask const wanted = run_listeners_ask();
    execution_plan exec;
    if (m_execute_workers)
        prepare_execution(exec, m_arguments, given, m_one_case, m_fingerprint, wanted);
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
        return error;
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
            // This process's copy of the slots owns no other process: a body that ends with
            // exit() runs its destructor, which must not end the other workers.
            any.pid = -1;
            any.fd = any.cmd_fd = any.out_fd = any.err_fd = -1;
            any.queue.clear();
            // Nor their boards: a body that writes over memory reaches only its own.
            if (&any != &s)
                unmap_board(any.board);
        }
        m_in_worker = true;
        // The body sees SIGCHLD as the program left it.
        restore_program_sigchld();
        worker_process({fds[1], cmd[1], out_fd, err_fd, s.board, m_run_body, &ids, m_one_case, wanted});
    }
    ::close(fds[1]);
    ::close(cmd[1]);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    s.pid = pid;
    s.fd = fds[0];
    s.cmd_fd = cmd[0];
    s.ended = 0;
    s.had_worker = true;
    if (m_execute_workers)
        send_command(s, ids);
    return 0;
}

void worker_slots::send_command(slot& s, std::vector<test_unit_id> const& ids)
{
    std::string& command = m_command;
    command.clear();
    case_protocol::append_command(command, ids.data(), ids.size());
    char const* p = command.data();
    std::size_t left = command.size();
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

void worker_slots::stop(slot& s)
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

bool worker_slots::reaped(slot const& s, bool block, int& status)
{
    status = 0;
    pid_t r;
    while ((r = ::waitpid(s.pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r < 0)
        status = UNKNOWN_STATUS; // reaped by someone else: how it ended is not known
    return r != 0;
}

void worker_slots::skip_output(slot& s)
{
    s.out_seen = std::max(s.out_seen, file_size(s.out_fd));
    s.err_seen = std::max(s.err_seen, file_size(s.err_fd));
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
