// A worker process of the isolated run, made by fork or executed anew.
#ifndef VARNO_TEST_IMPL_WORKER_IPP
#define VARNO_TEST_IMPL_WORKER_IPP

#include <varno/test/isolation/worker.hpp>
#include <varno/test/isolation/capture_files.hpp>
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/isolation/case_recorder.hpp>
#include <varno/test/detail/log_replay.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/section.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_monitor.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

namespace {

// The channel of this process, for the log's checkpoint recorder (a plain function).
case_channel* s_channel = nullptr;

// A process the body forks reports nothing to the run (the monitor ends it when it comes back
// from the body: body_forks.hpp).
void detach_forked_child()
{
    if (s_channel != nullptr)
        s_channel->detach();
}

void send_checkpoint(log_checkpoint_data const& checkpoint)
{
    if (s_channel != nullptr)
        record_checkpoint(*s_channel, checkpoint);
}

// A signal the run's process handles itself (an interruption) is left to its default in a case's
// process, which the run's process then reports; one that is ignored stays ignored.
void default_action_if_handled(int sig)
{
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)
        std::signal(sig, SIG_DFL);
}

// What a worker executed anew was given by the run that executed it.
struct worker_channel : worker_descriptors {
    bool one_case = false;
    std::uint64_t fingerprint = 0;
    listeners_ask wanted{};
};

// What the run's listeners ask, as the worker channel carries it.
unsigned ask_bits(listeners_ask const& wanted)
{
    return (wanted.each_pass ? 1u : 0u) | (wanted.pass_details ? 2u : 0u) | (wanted.failure_details ? 4u : 0u);
}

worker_channel s_worker_channel;

} // namespace

bool wears_out(int level)
{
    auto const l = static_cast<unit_test_monitor_t::error_level>(level);
    return l == unit_test_monitor_t::os_exception || l == unit_test_monitor_t::os_timeout ||
           unit_test_monitor_t::is_critical_error(l);
}

void worker_process(worker_start const& w)
{
#if defined(__linux__)
    // Ends with the run's process, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    default_action_if_handled(SIGINT);
    default_action_if_handled(SIGTERM);
    leave_run_to_parent();
    if (w.out_fd >= 0 && ::dup2(w.out_fd, STDOUT_FILENO) >= 0)
        ::close(w.out_fd);
    if (w.err_fd >= 0 && ::dup2(w.err_fd, STDERR_FILENO) >= 0)
        ::close(w.err_fd);

    ::fcntl(w.fd, F_SETFL, ::fcntl(w.fd, F_GETFL) | O_NONBLOCK);
    ring_writer ring{&w.board->ring, w.fd};
    case_channel channel(case_protocol::writer(&ring_writer::put, &ring), &w.board->passes);
    static bool const forks_watched = ::pthread_atfork(nullptr, nullptr, &detach_forked_child) == 0;
    (void)forks_watched;
    event_recorder events(channel, w.wanted);
    // The collector counts here too, for what reads a case's counts while it runs (whether a
    // section path failed); the run's process counts from the replayed events. The recorder hears
    // after the log, as case_recorder.hpp says.
    framework::reset_observers();
    framework::register_listener(results_collector);
    framework::register_listener(unit_test_log);
    framework::register_listener(events);
    // The log's recorder is the log's to delete.
    log_replay::record_instead(new entry_recorder(channel));
    s_channel = &channel;
    log_replay::s_checkpoint_recorder = &send_checkpoint;

    // Runs one case; true when the worker must retire after it.
    auto const run_one = [&](test_unit_id id) {
        test_case const& tc = framework::get<test_case>(id);
        channel.begin_case();
        __atomic_store_n(&w.board->started_ns, steady_ns(), __ATOMIC_RELAXED);
        __atomic_store_n(&w.board->running, id, __ATOMIC_RELEASE);
        results_collector.test_unit_start(tc);

        auto const start = std::chrono::steady_clock::now();
        int const level = w.run_body(tc);
        auto const elapsed = static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());

        std::cout.flush();
        std::cerr.flush();
        std::clog.flush();
        std::fflush(nullptr);
        if (capture_failed())
            channel.out().send<case_protocol::messages::capture_failed>();
        // As the serial run loop does: a skip asked for counts unless the case ended critically.
        skip_request skip;
        if (take_skip_request(skip) &&
            !unit_test_monitor_t::is_critical_error(static_cast<unit_test_monitor_t::error_level>(level)))
            channel.out().send<case_protocol::messages::case_skip>(skip.reason, skip.file, skip.line);
        test_results const& own = results_collector.results(tc.p_id);
        if (own.p_section_paths_passed.get() != 0 || own.p_section_paths_failed.get() != 0)
            channel.out().send<case_protocol::messages::section_paths>(own.p_section_paths_passed.get(),
                                                                       own.p_section_paths_failed.get());
        // The log forgets the case's checkpoint, so that the next case's errors never show it.
        unit_test_log.test_unit_finish(tc, elapsed);
        std::uint64_t const out_size = file_size(STDOUT_FILENO), err_size = file_size(STDERR_FILENO);
        std::uint64_t const ended = w.board->ended;
        w.board->recent[ended % BOARD_MEMORY].stdout_size = out_size;
        w.board->recent[ended % BOARD_MEMORY].stderr_size = err_size;
        w.board->recent[ended % BOARD_MEMORY].passes.show(channel.passes());
        __atomic_store_n(&w.board->ended, ended + 1, __ATOMIC_RELEASE);
        channel.out().send<case_protocol::messages::case_end>(level, std::uint64_t(elapsed), out_size, err_size);
        __atomic_store_n(&w.board->running, INV_TEST_UNIT_ID, __ATOMIC_RELEASE);
        return w.one_case || wears_out(level);
    };

    for (test_unit_id id : *w.first)
        if (run_one(id))
            ::_exit(0);
    // A worker that was executed anew gets even its first case as a command.
    if (w.one_case && !w.first->empty())
        ::_exit(0);
    std::vector<test_unit_id> ids;
    while (case_protocol::read_command(w.cmd_fd, ids))
        for (test_unit_id id : ids)
            if (run_one(id))
                ::_exit(0);
    ::_exit(0);
}

bool has_other_threads()
{
    std::size_t threads = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent const* e = ::readdir(tasks))
            if (e->d_name[0] != '.')
                ++threads;
        ::closedir(tasks);
    }
    return threads > 1;
}

std::vector<std::string> program_arguments()
{
    std::vector<std::string> args;
    int const fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return args;
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            all.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    for (std::size_t begin = 0; begin < all.size();) {
        std::size_t end = all.find('\0', begin);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(begin, end - begin));
        begin = end + 1;
    }
    return args;
}

std::uint64_t tree_fingerprint()
{
    std::uint64_t hash = 14695981039346656037ull;
    auto const mix = [&hash](void const* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= static_cast<unsigned char const*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    test_suite const* master = master_suite_or_null();
    if (master == nullptr)
        return hash;
    std::vector<test_unit_id> pending{master->p_id};
    while (!pending.empty()) {
        test_unit_id const id = pending.back();
        pending.pop_back();
        test_unit const& tu = framework::get(id, tut_any);
        mix(&id, sizeof id);
        std::string const& name = tu.p_name.get();
        mix(name.data(), name.size() + 1);
        if (tu.p_type == tut_suite) {
            std::vector<test_unit_id> const& members = static_cast<test_suite const&>(tu).members();
            pending.insert(pending.end(), members.rbegin(), members.rend());
        }
    }
    return hash;
}

void prepare_execution(execution_plan& exec, std::vector<std::string>& arguments, worker_descriptors const& fds,
                       bool one_case, std::uint64_t fingerprint, listeners_ask wanted)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint));
    exec.channel = std::string(WORKER_CHANNEL_VARIABLE) + "=" + std::to_string(fds.doorbell) + "," +
                   std::to_string(fds.commands) + "," + std::to_string(fds.board) + "," + std::to_string(fds.out) +
                   "," + std::to_string(fds.err) + "," + (one_case ? "1" : "0") + "," + hex + "," +
                   std::to_string(ask_bits(wanted));
    for (std::string& a : arguments)
        exec.argv.push_back(&a[0]);
    exec.argv.push_back(nullptr);
    std::size_t const name_size = sizeof WORKER_CHANNEL_VARIABLE - 1;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, WORKER_CHANNEL_VARIABLE, name_size) != 0 || (*e)[name_size] != '=')
            exec.envp.push_back(*e);
    exec.envp.push_back(&exec.channel[0]);
    exec.envp.push_back(nullptr);
}

void execute_worker(execution_plan const& exec, worker_descriptors const& fds, worker_board& board,
                    struct sigaction const* program_sigchld)
{
    if (program_sigchld != nullptr)
        ::sigaction(SIGCHLD, program_sigchld, nullptr);
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    for (int fd : {fds.doorbell, fds.commands, fds.board, fds.out, fds.err})
        ::fcntl(fd, F_SETFD, 0);
    int const nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
    }
    ::execve("/proc/self/exe", exec.argv.data(), exec.envp.data());
    board.show_start_error(errno);
    ::_exit(127);
}

bool take_worker_channel()
{
    char const* const value = std::getenv(WORKER_CHANNEL_VARIABLE);
    if (value == nullptr)
        return false;
    worker_channel c;
    unsigned one_case = 0;
    unsigned long long fingerprint = 0;
    unsigned asked = 0;
    int used = 0;
    bool valid = std::sscanf(value, "%d,%d,%d,%d,%d,%u,%16llx,%u%n", &c.doorbell, &c.commands, &c.board, &c.out,
                             &c.err, &one_case, &fingerprint, &asked, &used) == 8 &&
                 value[used] == '\0' && one_case <= 1 && asked <= 7;
    struct stat st;
    for (int fd : {c.doorbell, c.commands, c.out, c.err, c.board})
        valid = valid && fd > STDERR_FILENO && ::fstat(fd, &st) == 0;
    valid = valid && static_cast<std::size_t>(st.st_size) == BOARD_BYTES;
    ::unsetenv(WORKER_CHANNEL_VARIABLE);
    if (!valid) {
        std::fputs("Varno.Test internal framework error: the worker channel in the environment is not valid\n",
                   stderr);
        std::_Exit(varno::exit_exception_failure);
    }
    // The bodies' own children must not inherit the run's channels.
    for (int fd : {c.doorbell, c.commands, c.out, c.err, c.board})
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    c.one_case = one_case != 0;
    c.fingerprint = fingerprint;
    c.wanted = {(asked & 1u) != 0, (asked & 2u) != 0, (asked & 4u) != 0};
    s_worker_channel = c;
    return true;
}

bool in_worker()
{
    return s_worker_channel.doorbell >= 0;
}

void serve_as_worker(body_runner run_body)
{
    worker_channel const& c = s_worker_channel;
    worker_board* const board = map_board(c.board);
    if (board == nullptr)
        ::_exit(127);
    ::close(c.board);
    if (tree_fingerprint() != c.fingerprint) {
        // The run's identifiers would name other cases here: none is run.
        board->show_start_error(TREE_DIFFERS);
        ::_exit(0);
    }
    std::vector<test_unit_id> const none;
    worker_process({c.doorbell, c.commands, c.out, c.err, board, run_body, &none, c.one_case, c.wanted});
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
