// The isolated run: a process per test case, made by fork from the run's process, the events it
// records sent back over a pipe (case_protocol.hpp) and replayed in tree order.
//
// Each of the `jobs` slots owns what one case's process needs: two unlinked temporary files that
// take the process's standard output and error, and one shared page with the count of assertions
// that passed (kept there so that passes survive a process that dies before it could send them).
// A slot is busy from the fork until its case has been replayed, so with more than one job the
// cases ahead of the walk run early and wait, finished, for their turn. A case that depends on
// other units, or lies in a suite that does, starts only when the walk reaches it, since only then
// is it known whether it runs at all; one slot is always kept for it.
//
// The run's process has no threads of its own and reads the pipes with poll; whatever a case's
// process does (dies by a signal, exits, writes garbage, stops in the middle of a message, hangs
// past its time limit) becomes an error of that case, and the run goes on.
#ifndef VARNO_TEST_IMPL_ISOLATED_RUNNER_IPP
#define VARNO_TEST_IMPL_ISOLATED_RUNNER_IPP

#include <varno/test/detail/isolated_runner.hpp>
#include <varno/test/detail/entry_listener_formatter.hpp>
#include <varno/test/detail/case_protocol.hpp>
#include <varno/test/detail/log_replay.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/section.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/unit_test_monitor.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace varno {
namespace unit_test {
namespace ut_detail {

using isolated_clock = std::chrono::steady_clock;

// The runner's records; named, since the runner's own state holds them.
namespace isolated_run {

struct planned_case {
    test_case const* tc;
    bool may_start_early;
};

enum class slot_state { free, running, done };

struct slot {
    slot_state state = slot_state::free;
    test_case const* tc = nullptr;
    std::size_t plan_index = 0;
    pid_t pid = -1;
    int fd = -1;
    int out_fd = -1;
    int err_fd = -1;
    counter_t* passes = nullptr;
    std::string stream;
    isolated_clock::time_point started;
    isolated_clock::time_point deadline;
    bool has_deadline = false;
    bool timed_out = false;
    bool runaway = false;
    int interrupted_by = 0;
    int start_errno = 0;
    int wait_status = 0;
    unsigned long elapsed = 0;
};

} // namespace isolated_run

using namespace isolated_run;

namespace {

using clock_type = isolated_clock;

// A case's process may run this long past its own time limit (which its monitor enforces itself)
// before the run's process ends it: the monitor's report is preferred while it can still come.
std::chrono::seconds const TIME_LIMIT_GRACE(1);
// How often the run's process looks for a case's process that ended while something else (a
// process the test body started) keeps its pipe open.
int const POLL_TICK_MS = 100;
// More than this from one case's process is taken as runaway output.
std::size_t const MAX_CASE_STREAM = std::size_t(1) << 30;

char const* signal_name(int sig)
{
    switch (sig) {
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGKILL:
        return "SIGKILL";
    case SIGUSR1:
        return "SIGUSR1";
    case SIGSEGV:
        return "SIGSEGV";
    case SIGUSR2:
        return "SIGUSR2";
    case SIGPIPE:
        return "SIGPIPE";
    case SIGALRM:
        return "SIGALRM";
    case SIGTERM:
        return "SIGTERM";
    case SIGXCPU:
        return "SIGXCPU";
    case SIGXFSZ:
        return "SIGXFSZ";
    case SIGSYS:
        return "SIGSYS";
    default:
        return nullptr;
    }
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// An unlinked temporary file, for one slot's captured standard output or error.
int capture_file()
{
    std::FILE* f = std::tmpfile();
    if (f == nullptr)
        return -1;
    int const fd = ::fcntl(fileno(f), F_DUPFD_CLOEXEC, 3);
    std::fclose(f);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    return fd;
}

std::string read_capture(int fd)
{
    std::string text;
    if (fd < 0)
        return text;
    char buf[65536];
    off_t at = 0;
    for (;;) {
        ssize_t const n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// ---- In the case's process: observers and formatter that record instead of acting.

// The channel of one case's process: the protocol writer, and the shared count of passes. A pass
// is only counted there; the count since the last message goes out before any other message, so
// that the order of events holds.
class case_channel {
public:
    case_channel(int fd, counter_t* passes) : m_writer(fd), m_passes(passes), m_sent_passes(0) {}

    case_protocol::writer& out()
    {
        if (*m_passes != m_sent_passes) {
            m_writer.assertion_passed(*m_passes - m_sent_passes);
            m_sent_passes = *m_passes;
        }
        return m_writer;
    }
    void pass() { ++*m_passes; }

private:
    case_protocol::writer m_writer;
    counter_t* m_passes;
    counter_t m_sent_passes;
};

// The only observer besides the log in a case's process: the notifications a body makes.
class recording_observer : public test_observer {
public:
    explicit recording_observer(case_channel& channel) : m_channel(channel) {}

    void test_start(counter_t) override {}
    void test_finish() override {}
    void test_aborted() override {}
    void test_unit_start(test_unit const&) override {}
    void test_unit_finish(test_unit const&, unsigned long) override {}
    void test_unit_skipped(test_unit const&) override {}
    void test_unit_aborted(test_unit const&) override { m_channel.out().unit_aborted(); }
    void assertion_result(bool passed) override
    {
        if (passed)
            m_channel.pass();
        else
            m_channel.out().assertion_failed();
    }
    void exception_caught(execution_exception const& ex) override
    {
        // The sections the error is reported in, for every observer and formatter that asks.
        m_channel.out().current_sections();
        m_channel.out().exception_caught(static_cast<std::uint32_t>(ex.code()), ex.what());
    }

private:
    case_channel& m_channel;
};

// One of the log's formatters in a case's process: the entries and caught errors the log writes
// to that sink.
class recording_formatter : public ut_detail::entry_listener_formatter {
public:
    recording_formatter(case_channel& channel, unsigned sink) : m_channel(channel), m_sink(sink) {}

    void log_exception(std::ostream&, log_checkpoint_data const& checkpoint,
                       const_string explanation) override
    {
        m_channel.out().log_exception(m_sink, checkpoint, explanation);
    }
    void log_entry_start(std::ostream&, log_entry_data const& data, log_entry_types type) override
    {
        m_channel.out().entry_start(m_sink, data, type);
    }
    void log_entry_value(std::ostream&, const_string value) override
    {
        m_channel.out().entry_value(m_sink, value);
    }
    void log_entry_context(std::ostream&, log_context_data const& context) override
    {
        m_channel.out().entry_context(m_sink, context);
    }
    void log_entry_finish(std::ostream&) override { m_channel.out().entry_finish(m_sink); }
    void section_start(std::ostream&, section_info const& section) override
    {
        m_channel.out().section_event(m_sink, section, true);
    }
    void section_finish(std::ostream&, section_info const& section) override
    {
        m_channel.out().section_event(m_sink, section, false);
    }

private:
    case_channel& m_channel;
    unsigned m_sink;
};

// The channel of this process, for the log's checkpoint recorder (a plain function).
case_channel* s_channel = nullptr;

void record_checkpoint(log_checkpoint_data const& checkpoint)
{
    if (s_channel != nullptr)
        s_channel->out().checkpoint(checkpoint);
}

// A signal the run's process handles itself (an interruption) is left to its default in a case's
// process, which the run's process then reports; one that is ignored stays ignored.
void default_action_if_handled(int sig)
{
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)
        std::signal(sig, SIG_DFL);
}

[[noreturn]] void case_process(test_case const& tc, isolated_runner::body_runner run_body, int fd, int out_fd,
                               int err_fd, counter_t* passes)
{
#if defined(__linux__)
    // Ends with the run's process, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    default_action_if_handled(SIGINT);
    default_action_if_handled(SIGTERM);
    leave_run_to_parent();
    if (out_fd >= 0 && ::dup2(out_fd, STDOUT_FILENO) >= 0)
        ::close(out_fd);
    if (err_fd >= 0 && ::dup2(err_fd, STDERR_FILENO) >= 0)
        ::close(err_fd);

    case_channel channel(fd, passes);
    recording_observer observer(channel);
    // The collector counts here too, for what reads the case's counts while it runs (whether a
    // section path failed); the run's process counts from the replayed events.
    framework::reset_observers();
    framework::register_observer(results_collector);
    framework::register_observer(observer);
    framework::register_observer(unit_test_log);
    results_collector.test_unit_start(tc);
    // The log's own recorder is the log's to delete; the listeners' live as long as this process.
    std::vector<recording_formatter> listener_recorders;
    std::size_t const sinks = log_replay::sink_count();
    listener_recorders.reserve(sinks);
    std::vector<unit_test_log_formatter*> recorders{new recording_formatter(channel, 0)};
    for (unsigned sink = 1; sink < sinks; ++sink) {
        listener_recorders.emplace_back(channel, sink);
        recorders.push_back(&listener_recorders.back());
    }
    log_replay::record_instead(recorders);
    s_channel = &channel;
    log_replay::s_checkpoint_recorder = &record_checkpoint;

    auto const start = clock_type::now();
    int const level = run_body(tc);
    auto const elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - start);

    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    // As the serial run loop does: a skip asked for counts unless the case ended critically.
    skip_request skip;
    if (take_skip_request(skip) &&
        !unit_test_monitor_t::is_critical_error(static_cast<unit_test_monitor_t::error_level>(level)))
        channel.out().case_skipped(skip.reason, skip.file, skip.line);
    test_results const& own = results_collector.results(tc.p_id);
    if (own.p_section_paths_passed.get() != 0 || own.p_section_paths_failed.get() != 0)
        channel.out().section_paths(own.p_section_paths_passed, own.p_section_paths_failed);
    channel.out().case_end(level, static_cast<unsigned long>(elapsed.count()));
    ::_exit(0);
}

// ---- In the run's process.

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

// Replays one case's decoded messages to the target and the log.
class replayer : public case_protocol::receiver {
public:
    explicit replayer(case_event_target& target) : m_target(target) {}

    void assertion_passed(counter_t count) override
    {
        m_passes += count;
        m_target.assertion_result(true, count);
    }
    void assertion_failed() override { m_target.assertion_result(false, 1); }
    void exception_caught(std::uint32_t code, const_string what) override
    {
        m_target.exception_caught(
            execution_exception(static_cast<execution_exception::error_code>(code), what), true);
    }
    void unit_aborted() override { m_target.test_unit_aborted(); }
    void entry_start(unsigned sink, log_entry_data const& data,
                     unit_test_log_formatter::log_entry_types type) override
    {
        log_replay::entry_start(sink, data, type);
    }
    void entry_value(unsigned sink, const_string value) override { log_replay::entry_value(sink, value); }
    void entry_context(unsigned sink, log_context_data const& context) override
    {
        log_replay::entry_context(sink, context);
    }
    void entry_finish(unsigned sink) override { log_replay::entry_finish(sink); }
    void log_exception(unsigned sink, log_checkpoint_data const& checkpoint,
                       const_string explanation) override
    {
        log_replay::log_exception(sink, checkpoint, explanation);
    }
    void section_event(unsigned sink, section_info const& section, bool start) override
    {
        log_replay::section_event(sink, section, start);
    }
    void case_skipped(const_string reason, const_string file, std::size_t line) override
    {
        m_target.test_case_skipped(reason, file, line);
    }
    void current_sections(std::vector<section_info> const& sections) override
    {
        // Kept, texts and all, until the case's replay ends: a caught error after it asks.
        m_section_texts.clear();
        m_section_texts.reserve(sections.size());
        m_sections.clear();
        for (section_info const& s : sections) {
            m_section_texts.push_back({std::string(s.name.begin(), s.name.size()),
                                       std::string(s.path.begin(), s.path.size()),
                                       std::string(s.file.begin(), s.file.size())});
            auto const& t = m_section_texts.back();
            m_sections.push_back(section_info{t[0], t[1], t[2], s.line});
        }
        g_replayed_sections = &m_sections;
    }
    void section_paths(counter_t passed, counter_t failed) override
    {
        m_target.section_paths(passed, failed);
    }
    void checkpoint(log_checkpoint_data const& cp) override { log_replay::set_checkpoint(cp); }
    void case_end(int, unsigned long elapsed) override
    {
        m_ended = true;
        m_elapsed = elapsed;
    }

    ~replayer() { g_replayed_sections = nullptr; }

    counter_t m_passes = 0;
    bool m_ended = false;
    std::vector<std::array<std::string, 3>> m_section_texts;
    std::vector<section_info> m_sections;
    unsigned long m_elapsed = 0;

private:
    case_event_target& m_target;
};

} // namespace

struct isolated_runner::impl {
    impl(unsigned int jobs, body_runner run_body, case_event_target& target)
        : m_slots(jobs == 0 ? 1 : jobs), m_run_body(run_body), m_target(target)
    {
        std::size_t const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::size_t const size = (m_slots.size() * sizeof(counter_t) + page - 1) / page * page;
        void* shared = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared != MAP_FAILED) {
            m_shared = static_cast<counter_t*>(shared);
            m_shared_size = size;
        }
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            slot& s = m_slots[i];
            s.passes = m_shared != nullptr ? m_shared + i : &m_fallback_passes;
            s.out_fd = capture_file();
            s.err_fd = capture_file();
        }
    }

    ~impl()
    {
        for (slot& s : m_slots) {
            stop(s);
            close_fd(s.out_fd);
            close_fd(s.err_fd);
        }
        if (m_shared != nullptr)
            ::munmap(m_shared, m_shared_size);
    }

    // Ends a running case's process and forgets the slot's case.
    void stop(slot& s)
    {
        if (s.state == slot_state::running && s.pid > 0) {
            ::kill(s.pid, SIGKILL);
            while (::waitpid(s.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        close_fd(s.fd);
        s.state = slot_state::free;
        s.tc = nullptr;
        s.stream.clear();
    }

    void start(slot& s, test_case const& tc, std::size_t plan_index)
    {
        s.tc = &tc;
        s.plan_index = plan_index;
        s.stream.clear();
        s.timed_out = s.runaway = false;
        s.interrupted_by = 0;
        s.start_errno = 0;
        s.wait_status = 0;
        s.elapsed = 0;
        *s.passes = 0;
        for (int fd : {s.out_fd, s.err_fd})
            if (fd >= 0)
                while (::ftruncate(fd, 0) < 0 && errno == EINTR) {
                }

        // What the run's process has written but not yet passed on would otherwise be written
        // again by a case's process that flushes or exits.
        std::cout.flush();
        std::cerr.flush();
        std::clog.flush();
        std::fflush(nullptr);
        log_replay::flush_streams();

        s.started = clock_type::now();
        s.has_deadline = tc.p_timeout.get() > 0;
        if (s.has_deadline)
            s.deadline = s.started + std::chrono::seconds(tc.p_timeout.get()) + TIME_LIMIT_GRACE;

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            s.start_errno = errno;
            s.state = slot_state::done;
            return;
        }
        pid_t const pid = ::fork();
        if (pid < 0) {
            s.start_errno = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            s.state = slot_state::done;
            return;
        }
        if (pid == 0) {
            ::close(fds[0]);
            // Nothing of the other slots: a body that writes where it should not cannot reach
            // another case's output.
            for (slot& other : m_slots) {
                if (&other == &s)
                    continue;
                for (int fd : {other.fd, other.out_fd, other.err_fd})
                    if (fd >= 0)
                        ::close(fd);
            }
            // This process's copy of the runner owns no other process: a body that ends with
            // exit() runs its destructor, which must not end the other cases' processes.
            int const out_fd = s.out_fd, err_fd = s.err_fd;
            for (slot& any : m_slots) {
                any.state = slot_state::free;
                any.pid = -1;
                any.fd = any.out_fd = any.err_fd = -1;
            }
            case_process(tc, m_run_body, fds[1], out_fd, err_fd, s.passes);
        }
        ::close(fds[1]);
        s.pid = pid;
        s.fd = fds[0];
        s.state = slot_state::running;
    }

    void reap(slot& s, bool block)
    {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(s.pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == 0)
            return;
        drain(s);
        s.wait_status = status;
        auto const elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - s.started);
        s.elapsed = static_cast<unsigned long>(elapsed.count());
        close_fd(s.fd);
        s.pid = -1;
        s.state = slot_state::done;
    }

    // Reads what the running cases' processes have sent, ends those past their time limit, and
    // returns once at least one more of them is done or a tick has passed.
    void pump()
    {
        std::vector<pollfd> fds;
        std::vector<slot*> owners;
        auto const now = clock_type::now();
        int timeout = POLL_TICK_MS;
        for (slot& s : m_slots) {
            if (s.state != slot_state::running)
                continue;
            if (s.has_deadline) {
                if (now >= s.deadline && !s.timed_out) {
                    s.timed_out = true;
                    ::kill(s.pid, SIGKILL);
                }
                auto const left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(s.deadline - now).count();
                if (left >= 0 && left < timeout)
                    timeout = static_cast<int>(left) + 1;
            }
            fds.push_back({s.fd, POLLIN, 0});
            owners.push_back(&s);
        }
        if (fds.empty())
            return;
        int const ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0)
            return; // interrupted: the caller comes back
        // Once a tick: a process that ended while a process of its own holds its pipe open.
        bool const look_for_ended =
            clock_type::now() - m_last_look >= std::chrono::milliseconds(POLL_TICK_MS);
        if (look_for_ended)
            m_last_look = clock_type::now();
        for (std::size_t i = 0; i < fds.size(); ++i) {
            slot& s = *owners[i];
            if (fds[i].revents == 0) {
                if (look_for_ended)
                    reap(s, false);
                continue;
            }
            char buf[65536];
            ssize_t const n = ::read(s.fd, buf, sizeof buf);
            if (n > 0) {
                s.stream.append(buf, static_cast<std::size_t>(n));
                if (s.stream.size() > MAX_CASE_STREAM && !s.runaway) {
                    s.runaway = true;
                    ::kill(s.pid, SIGKILL);
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                reap(s, true);
            }
        }
    }

    // After the process ended: whatever is left in its pipe, without waiting for a process the
    // test body started that may hold the pipe open still.
    void drain(slot& s)
    {
        ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);
        char buf[65536];
        for (;;) {
            ssize_t const n = ::read(s.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || s.stream.size() > MAX_CASE_STREAM)
                return;
            s.stream.append(buf, static_cast<std::size_t>(n));
        }
    }

    // The slot of a plan entry if it was started, else null.
    slot* slot_of(std::size_t plan_index)
    {
        for (slot& s : m_slots)
            if (s.state != slot_state::free && s.plan_index == plan_index && s.tc != nullptr)
                return &s;
        return nullptr;
    }

    slot* free_slot()
    {
        for (slot& s : m_slots)
            if (s.state == slot_state::free)
                return &s;
        return nullptr;
    }

    // Starts the cases ahead of the walk that may start early, keeping one slot for the case the
    // walk is at.
    void fill()
    {
        if (!m_planned)
            return;
        std::size_t busy = 0;
        for (slot const& s : m_slots)
            if (s.state != slot_state::free)
                ++busy;
        while (m_next_to_start < m_plan.size()) {
            bool const at_cursor = m_next_to_start == m_cursor;
            if (busy >= m_slots.size() || (!at_cursor && busy + 1 >= m_slots.size() && !cursor_started()))
                return;
            planned_case const& p = m_plan[m_next_to_start];
            if (!p.may_start_early) {
                // The walk starts it when it gets there, in the slot kept for it.
                ++m_next_to_start;
                continue;
            }
            start(*free_slot(), *p.tc, m_next_to_start);
            ++busy;
            ++m_next_to_start;
        }
    }

    bool cursor_started() { return m_cursor < m_plan.size() && slot_of(m_cursor) != nullptr; }

    // Abandons the plan: every case still ahead of the walk is stopped; from now on each case
    // starts when the walk reaches it.
    void abandon_plan()
    {
        for (slot& s : m_slots)
            stop(s);
        m_planned = false;
        m_plan.clear();
    }

    // The cause of a case whose process did not report the end of the case.
    std::string cause_of_death(slot const& s, test_case const& tc) const
    {
        std::string cause;
        if (s.interrupted_by != 0) {
            cause = interrupt_message(s.interrupted_by);
        } else if (s.start_errno != 0) {
            cause = "test case process could not be started (error ";
            cause += std::to_string(s.start_errno);
            cause += ")";
        } else if (s.timed_out) {
            cause = "test case process killed after its time limit of ";
            cause += std::to_string(tc.p_timeout.get());
            cause += tc.p_timeout.get() == 1 ? " second" : " seconds";
        } else if (s.runaway) {
            cause = "test case process killed after sending more than 1 GiB of events";
        } else if (WIFSIGNALED(s.wait_status)) {
            int const sig = WTERMSIG(s.wait_status);
            char const* name = signal_name(sig);
            cause = "test case process ended by signal ";
            cause += name != nullptr ? std::string(name) : std::to_string(sig);
            if (sig == SIGKILL)
                cause += " (killed, or out of memory)";
        } else if (WIFEXITED(s.wait_status)) {
            cause = "test case process exited with status ";
            cause += std::to_string(WEXITSTATUS(s.wait_status));
            cause += " before the test case ended";
        } else {
            cause = "test case process ended before the test case ended";
        }
        return cause;
    }

    execution_exception::error_code code_of_death(slot const& s) const
    {
        if (s.interrupted_by != 0)
            return execution_exception::system_fatal_error;
        if (s.timed_out)
            return execution_exception::timeout_error;
        if (s.start_errno == 0 && !s.runaway && WIFSIGNALED(s.wait_status))
            return execution_exception::system_fatal_error;
        return execution_exception::system_error;
    }

    unsigned long replay(slot& s)
    {
        test_case const& tc = *s.tc;
        replayer r(m_target);
        case_protocol::decode_result const result =
            case_protocol::decode(s.stream.data(), s.stream.size(), r);

        // Passes counted after the last message that went out.
        counter_t const counted = *s.passes;
        if (counted > r.m_passes)
            m_target.assertion_result(true, counted - r.m_passes);

        if (result != case_protocol::decode_result::complete) {
            std::string const cause = result == case_protocol::decode_result::malformed
                                          ? std::string("test case process sent malformed results")
                                          : cause_of_death(s, tc);
            execution_exception const ex(code_of_death(s), const_string(cause.data(), cause.size()));
            m_target.exception_caught(ex, false);
            m_target.test_unit_aborted();
        }

        // The body's own output, after its events and before the case's end.
        std::string const out = read_capture(s.out_fd);
        if (!out.empty())
            std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
        std::string const err = read_capture(s.err_fd);
        if (!err.empty()) {
            std::cerr.write(err.data(), static_cast<std::streamsize>(err.size()));
            std::cerr.flush();
        }

        unsigned long const elapsed = r.m_ended ? r.m_elapsed : s.elapsed;
        s.state = slot_state::free;
        s.tc = nullptr;
        s.stream.clear();
        s.stream.shrink_to_fit();
        return elapsed;
    }

    unsigned long run(test_case const& tc)
    {
        slot* s = nullptr;
        if (m_planned) {
            // Cases the walk passed over (skipped, or in a skipped suite) never ran: none of them
            // may start early, so none has a process.
            std::size_t i = m_cursor;
            while (i < m_plan.size() && m_plan[i].tc != &tc)
                ++i;
            if (i == m_plan.size()) {
                abandon_plan();
            } else {
                for (std::size_t j = m_cursor; j < i; ++j)
                    if (slot* passed = slot_of(j))
                        stop(*passed);
                m_cursor = i;
                if (m_next_to_start < m_cursor)
                    m_next_to_start = m_cursor;
                fill();
                s = slot_of(m_cursor);
            }
        }
        if (s == nullptr) {
            s = free_slot();
            if (s == nullptr) {
                abandon_plan();
                s = free_slot();
            }
            start(*s, tc, m_planned ? m_cursor : std::size_t(-1));
            if (m_planned && m_next_to_start == m_cursor)
                ++m_next_to_start;
        }
        while (s->state == slot_state::running && interrupt_signal() == 0)
            pump();
        if (int const sig = interrupt_signal()) {
            // The run ends as a serial one does: this case stopped as interrupted, no other runs.
            m_interrupted = true;
            if (s->state == slot_state::running) {
                s->interrupted_by = sig;
                ::kill(s->pid, SIGKILL);
                reap(*s, true);
            }
            for (slot& other : m_slots)
                if (&other != s)
                    stop(other);
            m_planned = false;
        }
        unsigned long const elapsed = replay(*s);
        if (m_planned) {
            ++m_cursor;
            fill();
        }
        return elapsed;
    }

    std::vector<slot> m_slots;
    body_runner m_run_body;
    case_event_target& m_target;
    counter_t* m_shared = nullptr;
    std::size_t m_shared_size = 0;
    counter_t m_fallback_passes = 0;

    clock_type::time_point m_last_look = clock_type::now();

    bool m_planned = false;
    bool m_interrupted = false;
    std::vector<planned_case> m_plan;
    std::size_t m_cursor = 0;
    std::size_t m_next_to_start = 0;
};

isolated_runner::isolated_runner(unsigned int jobs, body_runner run_body, case_event_target& target)
    : m_impl(new impl(jobs, run_body, target))
{
}

isolated_runner::~isolated_runner() = default;

void isolated_runner::plan(test_unit_id root)
{
    m_impl->abandon_plan();
    case_planner planner(m_impl->m_plan);
    traverse_test_tree(root, planner);
    m_impl->m_planned = m_impl->m_slots.size() > 1;
    if (!m_impl->m_planned)
        m_impl->m_plan.clear();
    m_impl->m_cursor = 0;
    m_impl->m_next_to_start = 0;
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
