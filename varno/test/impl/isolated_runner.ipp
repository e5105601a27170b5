// The isolated run: test cases' bodies in worker processes made by fork from the run's process,
// their events (case_protocol.hpp) handed back through memory the two share and replayed in tree
// order.
//
// Each of the `jobs` slots holds at most one worker at a time and owns what its workers need, made
// when it first gets one: two unlinked temporary files that take their standard output and error
// (a case's part of them is known from the files' sizes at its end), and a board in a shared
// mapping on which the worker shows the case it is running, since when, and how many of that
// case's assertions passed (so that passes survive a worker that dies before it could send them),
// next to the ring that carries its messages.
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

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <pthread.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A count of passes as a worker shows it: with its complement, so that a body that writes over
// the board where it should not is found out instead of believed.
struct shown_count {
    counter_t value;
    counter_t complement;

    void show(counter_t v)
    {
        value = v;
        complement = ~v;
    }
    bool intact() const { return complement == static_cast<counter_t>(~value); }
};

// How a case a worker ended left its captures, and how many of its assertions passed.
struct case_end_mark {
    std::uint64_t stdout_size;
    std::uint64_t stderr_size;
    shown_count passes;
};

// How many of a worker's last cases its board remembers.
std::size_t const BOARD_MEMORY = 64;

// The bytes of a worker's messages on their way to the run's process, in memory both share: the
// worker appends, the run's process takes, neither makes a system call while the other keeps up.
// When the run's process has nothing to take it says so in `reader_waits` and sleeps on the
// doorbell, a pipe whose write end only the worker holds: the worker writes a byte to it after
// appending, and the pipe's end tells that the worker has ended.
std::size_t const RING_SIZE = std::size_t(1) << 20;

struct message_ring {
    std::uint64_t written;      // bytes the worker has appended since it began
    std::uint64_t taken;        // bytes the run's process has taken
    std::uint32_t reader_waits; // the run's process sleeps until the doorbell rings
    char bytes[RING_SIZE];
};

// A start error of a worker executed anew start error: the program registered another test tree than the run's.
std::int32_t const TREE_DIFFERS = -1;

// What a worker shows the run's process, in memory both share.
struct worker_board {
    shown_count passes;      // assertions of the running case that passed
    // Why a worker executed anew ran no case: the error of its exec, or TREE_DIFFERS; with its
    // complement, as the count of passes.
    std::int32_t start_error;
    std::int32_t start_error_complement;

    void show_start_error(std::int32_t error)
    {
        start_error_complement = ~error;
        __atomic_store_n(&start_error, error, __ATOMIC_RELEASE);
    }
    // 0 when there is none, or the board was written over.
    std::int32_t shown_start_error() const
    {
        std::int32_t const error = __atomic_load_n(&start_error, __ATOMIC_ACQUIRE);
        return start_error_complement == ~error && (error == TREE_DIFFERS || (error > 0 && error < 4096)) ? error : 0;
    }
    test_unit_id running;    // the case being run; INV_TEST_UNIT_ID between cases
    std::int64_t started_ns; // when it began, on the steady clock
    // The cases the worker has ended, and the marks of the last of them (case k at k modulo the
    // memory): where a case's part of the captures ends when its worker ran on past garbage.
    std::uint64_t ended;
    case_end_mark recent[BOARD_MEMORY];
    message_ring ring;
};

// The size of a slot's shared mapping (the system rounds it up to whole pages).
std::size_t const BOARD_BYTES = sizeof(worker_board);

// The environment variable that makes the program a worker of the run that executed it:
// "doorbell,commands,board,stdout,stderr,one case (0 or 1),tree fingerprint (hex)".
char const WORKER_CHANNEL_VARIABLE[] = "VARNO_TEST_WORKER_CHANNEL";

// A case's messages: most cases' fit in the record itself, so that a passing case costs the run's
// process no allocation.
class case_bytes {
public:
    void assign(char const* data, std::size_t size)
    {
        m_size = size;
        if (size <= sizeof m_inline) {
            std::memcpy(m_inline, data, size);
            std::string().swap(m_large);
        } else {
            m_large.assign(data, size);
        }
    }
    void release()
    {
        std::string().swap(m_large);
        m_size = 0;
    }
    char const* data() const { return m_size <= sizeof m_inline ? m_inline : m_large.data(); }
    std::size_t size() const { return m_size; }

private:
    char m_inline[72];
    std::size_t m_size = 0;
    std::string m_large;
};

// One case handed to a worker, from then until the walk replays it.
struct case_record {
    test_case const* tc = nullptr;
    bool sent = false;
    bool done = false;
    // The case's messages; `complete` when they end with its case_end.
    case_bytes stream;
    bool complete = false;
    // Its part of the slot's captured standard output and error.
    std::size_t slot = 0;
    std::uint64_t out_begin = 0, out_end = 0, err_begin = 0, err_end = 0;
    // When the worker ended before the case did: the passes it had shown, and why it ended.
    counter_t passes_shown = 0;
    int wait_status = 0;
    bool timed_out = false;
    bool runaway = false;
    bool malformed = false;
    int start_errno = 0;
    bool tree_differs = false;
    int interrupted_by = 0;
    unsigned long elapsed = 0;
};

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

using clock_type = isolated_clock;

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
// A worker's wait status when its end could not be learnt: neither an exit nor a signal.
int const UNKNOWN_STATUS = -1;
// More than this from one case is taken as runaway output.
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

// A descriptor above the standard streams' (a program may have closed one of them), or -1.
int above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int const moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// An unlinked temporary file, for one slot's captured standard output or error: in TMPDIR (or
// /tmp), unnamed where the file system allows it; in memory when that directory takes no file
// (read-only, missing). -1 with errno set when neither can be made.
int capture_file()
{
    char const* dir = std::getenv("TMPDIR");
    if (dir == nullptr || dir[0] != '/')
        dir = "/tmp";
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EMFILE && errno != ENFILE) {
        std::string path(dir);
        path += "/varno-test-capture-XXXXXX";
        fd = ::mkostemp(&path[0], O_APPEND | O_CLOEXEC);
        if (fd >= 0)
            ::unlink(path.c_str());
    }
#if defined(__linux__)
    if (fd < 0 && errno != EMFILE && errno != ENFILE) {
        fd = ::memfd_create("varno-test-capture", MFD_CLOEXEC);
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    }
#endif
    return above_standard_streams(fd);
}

// After a case in a worker: true when its standard output or error refused a write (a full or
// size-limited file system under the captures). What the streams still hold is dropped, so that
// it reaches no later case's part of the captures, and the streams are made good for the next case,
// whose output the failure was not.
bool capture_failed()
{
    bool const failed = std::ferror(stdout) != 0 || std::ferror(stderr) != 0;
    if (failed) {
        for (std::FILE* f : {stdout, stderr}) {
            ::__fpurge(f);
            std::clearerr(f);
        }
        for (std::ostream* s : {&std::cout, &std::cerr, &std::clog})
            s->clear();
    }
    return failed;
}

std::uint64_t file_size(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Writes bytes [begin, end) of a capture to `to`.
void pass_on_capture(int fd, std::uint64_t begin, std::uint64_t end, std::ostream& to)
{
    char buf[65536];
    while (fd >= 0 && begin < end) {
        std::uint64_t const want = end - begin < sizeof buf ? end - begin : sizeof buf;
        ssize_t const n = ::pread(fd, buf, static_cast<std::size_t>(want), static_cast<off_t>(begin));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        to.write(buf, n);
        begin += static_cast<std::uint64_t>(n);
    }
    to.flush();
}

std::int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

// Appends a worker's bytes to its ring, waiting while the ring is full, and rings the doorbell if
// the run's process sleeps.
struct ring_writer {
    message_ring* ring;
    int doorbell;

    static bool put(void* context, char const* data, std::size_t size)
    {
        ring_writer const& w = *static_cast<ring_writer*>(context);
        message_ring& r = *w.ring;
        std::uint64_t written = r.written;
        while (size > 0) {
            std::uint64_t const room = RING_SIZE - (written - __atomic_load_n(&r.taken, __ATOMIC_ACQUIRE));
            if (room == 0) {
                // The run's process is far behind: it is woken, and given time to take.
                w.ring_doorbell();
                struct timespec const pause = {0, 50000};
                ::nanosleep(&pause, nullptr);
                continue;
            }
            std::size_t const n = static_cast<std::size_t>(room < size ? room : size);
            std::size_t const at = static_cast<std::size_t>(written % RING_SIZE);
            std::size_t const first = n < RING_SIZE - at ? n : RING_SIZE - at;
            std::memcpy(r.bytes + at, data, first);
            std::memcpy(r.bytes, data + first, n - first);
            written += n;
            data += n;
            size -= n;
            __atomic_store_n(&r.written, written, __ATOMIC_SEQ_CST);
        }
        if (__atomic_load_n(&r.reader_waits, __ATOMIC_SEQ_CST) != 0)
            w.ring_doorbell();
        return true;
    }

    void ring_doorbell() const
    {
        char const byte = 1;
        // A full doorbell rings already; the byte is not needed.
        while (::write(doorbell, &byte, 1) < 0 && errno == EINTR) {
        }
    }
};

// Whether the process runs more than one thread now: then a child made by fork alone could
// inherit a lock that a thread of the program held (a logger's, the allocator's), and deadlock.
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

// The program's arguments as it was started, for a worker executed anew (what framework::init
// was given may have been shortened by the parameters it took).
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

// What identifies the registered test tree: every unit's identifier, kind and name, in the order
// of the suites' members. A worker executed anew runs cases by identifier, so its tree must be
// the run's.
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

// ---- In a worker: observers and formatter that record instead of acting.

// The channel of a worker: the protocol writer, and the count of passes, kept here and shown on
// the board (which the body could write over). A pass is only counted; the count since the last
// message goes out before any other message, so that the order of events holds.
class case_channel {
public:
    case_channel(ring_writer* ring, shown_count* shown) : m_writer(&ring_writer::put, ring), m_shown(shown) {}

    void begin_case()
    {
        m_passes = 0;
        m_sent_passes = 0;
        m_shown->show(0);
    }
    case_protocol::writer& out()
    {
        if (m_passes != m_sent_passes) {
            m_writer.assertion_passed(m_passes - m_sent_passes);
            m_sent_passes = m_passes;
        }
        return m_writer;
    }
    void pass() { m_shown->show(++m_passes); }
    counter_t passes() const { return m_passes; }

    // In a process the body forked: what it does belongs to no case of the run (as in a serial
    // run, where a child's checks count in the child alone), so nothing more goes to the board or
    // the ring.
    void detach()
    {
        m_writer = case_protocol::writer(&drop, nullptr);
        m_shown = &m_unshown;
    }

private:
    static bool drop(void*, char const*, std::size_t) { return true; }

    case_protocol::writer m_writer;
    shown_count* m_shown;
    shown_count m_unshown{};
    counter_t m_passes = 0;
    counter_t m_sent_passes = 0;
};

// The only observer besides the log in a worker: the notifications a body makes.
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

// One of the log's formatters in a worker: the entries and caught errors the log writes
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

void detach_forked_child()
{
    if (s_channel != nullptr)
        s_channel->detach();
}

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


// What a new worker is given.
struct worker_start {
    int fd;     // the doorbell's write end
    int cmd_fd; // and the commands come from here
    int out_fd;
    int err_fd;
    worker_board* board;
    isolated_runner::body_runner run_body;
    std::vector<test_unit_id> const* first; // the cases it runs before it reads any command
    bool one_case;                          // --isolate=fresh: it exits after its case
};

// After such an end the body was left by a jump, or the error was critical: the process is not
// trusted with another case.
bool wears_out(int level)
{
    auto const l = static_cast<unit_test_monitor_t::error_level>(level);
    return l == unit_test_monitor_t::os_exception || l == unit_test_monitor_t::os_timeout ||
           unit_test_monitor_t::is_critical_error(l);
}

// A worker: runs the cases it is given, as the serial run loop runs them, and records what they do.
[[noreturn]] void worker_process(worker_start const& w)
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
    case_channel channel(&ring, &w.board->passes);
    static bool const forks_watched = ::pthread_atfork(nullptr, nullptr, &detach_forked_child) == 0;
    (void)forks_watched;
    recording_observer observer(channel);
    // The collector counts here too, for what reads a case's counts while it runs (whether a
    // section path failed); the run's process counts from the replayed events.
    framework::reset_observers();
    framework::register_observer(results_collector);
    framework::register_observer(observer);
    framework::register_observer(unit_test_log);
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

    // Runs one case; true when the worker must retire after it.
    auto const run_one = [&](test_unit_id id) {
        test_case const& tc = framework::get<test_case>(id);
        channel.begin_case();
        __atomic_store_n(&w.board->started_ns, steady_ns(), __ATOMIC_RELAXED);
        __atomic_store_n(&w.board->running, id, __ATOMIC_RELEASE);
        results_collector.test_unit_start(tc);

        auto const start = clock_type::now();
        int const level = w.run_body(tc);
        auto const elapsed = static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - start).count());

        std::cout.flush();
        std::cerr.flush();
        std::clog.flush();
        std::fflush(nullptr);
        if (capture_failed())
            channel.out().capture_failed();
        // As the serial run loop does: a skip asked for counts unless the case ended critically.
        skip_request skip;
        if (take_skip_request(skip) &&
            !unit_test_monitor_t::is_critical_error(static_cast<unit_test_monitor_t::error_level>(level)))
            channel.out().case_skipped(skip.reason, skip.file, skip.line);
        test_results const& own = results_collector.results(tc.p_id);
        if (own.p_section_paths_passed.get() != 0 || own.p_section_paths_failed.get() != 0)
            channel.out().section_paths(own.p_section_paths_passed, own.p_section_paths_failed);
        // The log forgets the case's checkpoint, so that the next case's errors never show it.
        unit_test_log.test_unit_finish(tc, elapsed);
        std::uint64_t const out_size = file_size(STDOUT_FILENO), err_size = file_size(STDERR_FILENO);
        std::uint64_t const ended = w.board->ended;
        w.board->recent[ended % BOARD_MEMORY].stdout_size = out_size;
        w.board->recent[ended % BOARD_MEMORY].stderr_size = err_size;
        w.board->recent[ended % BOARD_MEMORY].passes.show(channel.passes());
        __atomic_store_n(&w.board->ended, ended + 1, __ATOMIC_RELEASE);
        channel.out().case_end(level, elapsed, out_size, err_size);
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
            m_sections.push_back(section_info{t[0], t[1], t[2], s.line, s.generated});
        }
        g_replayed_sections = &m_sections;
    }
    void section_paths(counter_t passed, counter_t failed) override
    {
        m_target.section_paths(passed, failed);
    }
    void checkpoint(log_checkpoint_data const& cp) override { log_replay::set_checkpoint(cp); }
    void capture_failed() override { m_capture_failed = true; }
    void case_end(int, unsigned long elapsed) override
    {
        m_ended = true;
        m_elapsed = elapsed;
    }

    ~replayer() { g_replayed_sections = nullptr; }

    counter_t m_passes = 0;
    bool m_ended = false;
    bool m_capture_failed = false;
    std::vector<std::array<std::string, 3>> m_section_texts;
    std::vector<section_info> m_sections;
    unsigned long m_elapsed = 0;

private:
    case_event_target& m_target;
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
        if (s.board == nullptr) {
            // A worker executed anew maps the board from a descriptor; one made by fork alone
            // inherits the mapping.
            int fd = -1;
            if (m_execute_workers) {
                fd = above_standard_streams(::memfd_create("varno-test-board", MFD_CLOEXEC));
                if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(BOARD_BYTES)) != 0) {
                    int const error = errno;
                    close_fd(fd);
                    return error;
                }
            }
            void* shared = ::mmap(nullptr, BOARD_BYTES, PROT_READ | PROT_WRITE,
                                  fd >= 0 ? MAP_SHARED : MAP_SHARED | MAP_ANONYMOUS, fd, 0);
            if (shared == MAP_FAILED) {
                int const error = errno;
                close_fd(fd);
                return error;
            }
            s.board_fd = fd;
            s.board = static_cast<worker_board*>(shared);
            s.board->running = INV_TEST_UNIT_ID;
        }
        for (int* fd : {&s.out_fd, &s.err_fd})
            if (*fd < 0 && (*fd = capture_file()) < 0)
                return errno;
        return 0;
    }

    // Gives back what an unused slot was equipped with.
    static void unequip(slot& s)
    {
        close_fd(s.out_fd);
        close_fd(s.err_fd);
        close_fd(s.board_fd);
        if (s.board != nullptr)
            ::munmap(s.board, BOARD_BYTES);
        s.board = nullptr;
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
        execution_plan exec;
        if (m_execute_workers)
            prepare_execution(exec, s, fds[1], cmd[1]);
        pid_t const pid = ::fork();
        if (pid < 0) {
            int const error = errno;
            for (int fd : {fds[0], fds[1], cmd[0], cmd[1]})
                ::close(fd);
            worker_not_started(si, records, error);
            return;
        }
        if (pid == 0 && m_execute_workers)
            execute_worker(exec, s, {fds[1], cmd[1], s.board_fd, s.out_fd, s.err_fd});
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
                if (&any != &s && any.board != nullptr)
                    ::munmap(any.board, BOARD_BYTES);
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

    // What the child of a fork needs to execute the program as a worker.
    struct execution_plan {
        std::string channel;
        std::vector<char*> argv;
        std::vector<char*> envp;
    };

    void prepare_execution(execution_plan& exec, slot const& s, int doorbell, int commands)
    {
        char fingerprint[17];
        std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(m_fingerprint));
        exec.channel = std::string(WORKER_CHANNEL_VARIABLE) + "=" + std::to_string(doorbell) + "," +
                       std::to_string(commands) + "," + std::to_string(s.board_fd) + "," +
                       std::to_string(s.out_fd) + "," + std::to_string(s.err_fd) + "," +
                       (m_one_case ? "1" : "0") + "," + fingerprint;
        for (std::string& a : m_arguments)
            exec.argv.push_back(&a[0]);
        exec.argv.push_back(nullptr);
        std::size_t const name_size = sizeof WORKER_CHANNEL_VARIABLE - 1;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, WORKER_CHANNEL_VARIABLE, name_size) != 0 || (*e)[name_size] != '=')
                exec.envp.push_back(*e);
        exec.envp.push_back(&exec.channel[0]);
        exec.envp.push_back(nullptr);
    }

    // In the child of a fork: the program executed anew, given the descriptors it keeps. Its own
    // standard output and error lead nowhere until it serves as a worker, so that what its start
    // writes (the static initializers', a main of its own) reaches no case's capture.
    [[noreturn]] void execute_worker(execution_plan const& exec, slot& s, std::initializer_list<int> kept)
    {
        if (m_sigchld_changed)
            ::sigaction(SIGCHLD, &m_program_sigchld, nullptr);
#if defined(__linux__)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        for (int fd : kept)
            ::fcntl(fd, F_SETFD, 0);
        int const nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere >= 0) {
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
        }
        ::execve("/proc/self/exe", exec.argv.data(), exec.envp.data());
        s.board->show_start_error(errno);
        ::_exit(127);
    }

    // No worker could be made in slot `si`. While another slot may make one, this slot makes no
    // more (the run goes on with fewer jobs, and says so once) and its records go back to be
    // handed out again; only when no slot is left do they fail, with the reason.
    void worker_not_started(std::size_t si, std::vector<std::size_t> const& records, int error)
    {
        bool other_slot = false;
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            other_slot = other_slot || (i != si && !m_slots[i].retired);
        if (!other_slot) {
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
        close_fd(s.fd);
        close_fd(s.cmd_fd);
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
        close_fd(s.fd);
        close_fd(s.cmd_fd);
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

    // Looks for the end of a slot's worker; `block` only for a worker that was sent SIGKILL, which
    // ends whatever it was doing (stopped, or blocking every other signal).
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

    // Takes what the worker has appended to its ring and cuts the cases it ended; true if
    // anything came.
    bool take_from_ring(slot& s)
    {
        message_ring& r = s.board->ring;
        std::uint64_t const written = __atomic_load_n(&r.written, __ATOMIC_ACQUIRE);
        std::uint64_t taken = s.taken;
        if (written == taken || s.malformed)
            return false;
        if (written - taken > RING_SIZE) {
            // Only a body writing over the ring makes this: the worker cannot be understood.
            if (!s.malformed && s.pid > 0)
                ::kill(s.pid, SIGKILL);
            s.malformed = true;
            return false;
        }
        while (taken < written) {
            std::size_t const at = static_cast<std::size_t>(taken % RING_SIZE);
            std::uint64_t const left = written - taken;
            std::size_t const n = static_cast<std::size_t>(left < RING_SIZE - at ? left : RING_SIZE - at);
            s.stream.append(r.bytes + at, n);
            taken += n;
        }
        s.taken = taken;
        __atomic_store_n(&r.taken, taken, __ATOMIC_RELEASE);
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
                close_fd(m_slots[si].fd);
                reap(si, false);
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

    // The cause of a case whose worker did not report the end of the case.
    std::string cause_of_death(case_record const& r) const
    {
        test_case const& tc = *r.tc;
        std::string cause;
        if (r.interrupted_by != 0) {
            cause = interrupt_message(r.interrupted_by);
        } else if (r.tree_differs) {
            cause = "test case process could not be started: the program registers another test tree when it "
                    "is run again";
        } else if (r.start_errno != 0) {
            cause = "test case process could not be started (error ";
            cause += std::to_string(r.start_errno);
            cause += ")";
        } else if (r.timed_out) {
            cause = "test case process killed after its time limit of ";
            cause += std::to_string(tc.p_timeout.get());
            cause += tc.p_timeout.get() == 1 ? " second" : " seconds";
        } else if (r.runaway) {
            cause = "test case process killed after sending more than 1 GiB of events";
        } else if (r.wait_status != UNKNOWN_STATUS && WIFSIGNALED(r.wait_status)) {
            int const sig = WTERMSIG(r.wait_status);
            char const* name = signal_name(sig);
            cause = "test case process ended by signal ";
            cause += name != nullptr ? std::string(name) : std::to_string(sig);
            if (sig == SIGKILL)
                cause += " (killed, or out of memory)";
        } else if (r.wait_status != UNKNOWN_STATUS && WIFEXITED(r.wait_status)) {
            cause = "test case process exited with status ";
            cause += std::to_string(WEXITSTATUS(r.wait_status));
            cause += " before the test case ended";
        } else {
            cause = "test case process ended before the test case ended";
        }
        return cause;
    }

    static execution_exception::error_code code_of_death(case_record const& r)
    {
        if (r.interrupted_by != 0)
            return execution_exception::system_fatal_error;
        if (r.timed_out)
            return execution_exception::timeout_error;
        if (r.start_errno == 0 && !r.runaway && r.wait_status != UNKNOWN_STATUS && WIFSIGNALED(r.wait_status))
            return execution_exception::system_fatal_error;
        return execution_exception::system_error;
    }

    unsigned long replay(std::size_t record)
    {
        case_record& rec = m_records[record];
        replayer r(m_target);
        case_protocol::decode_result result = case_protocol::decode(rec.stream.data(), rec.stream.size(), r);
        if (rec.malformed)
            result = case_protocol::decode_result::malformed;

        // Passes shown on the board after the last message that went out.
        if (!rec.complete && rec.passes_shown > r.m_passes)
            m_target.assertion_result(true, rec.passes_shown - r.m_passes);

        if (result != case_protocol::decode_result::complete) {
            std::string const cause = result == case_protocol::decode_result::malformed &&
                                              rec.interrupted_by == 0
                                          ? std::string("test case process sent malformed results")
                                          : cause_of_death(rec);
            execution_exception const ex(code_of_death(rec), const_string(cause.data(), cause.size()));
            m_target.exception_caught(ex, false);
            m_target.test_unit_aborted();
        } else if (r.m_capture_failed) {
            // The body ran to its end, but what it wrote cannot all be shown.
            char const cause[] = "test case output could not be captured in full";
            m_target.exception_caught(
                execution_exception(execution_exception::system_error, const_string(cause, sizeof cause - 1)), false);
            m_target.test_unit_aborted();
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

namespace {

// What a worker executed anew was given by the run that executed it.
struct worker_channel {
    int doorbell = -1;
    int commands = -1;
    int board = -1;
    int out = -1;
    int err = -1;
    bool one_case = false;
    std::uint64_t fingerprint = 0;
};

worker_channel s_worker_channel;

} // namespace

bool isolated_runner::take_worker_channel()
{
    char const* const value = std::getenv(WORKER_CHANNEL_VARIABLE);
    if (value == nullptr)
        return false;
    worker_channel c;
    unsigned one_case = 0;
    unsigned long long fingerprint = 0;
    int used = 0;
    bool valid = std::sscanf(value, "%d,%d,%d,%d,%d,%u,%16llx%n", &c.doorbell, &c.commands, &c.board, &c.out,
                             &c.err, &one_case, &fingerprint, &used) == 7 &&
                 value[used] == '\0' && one_case <= 1;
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
    s_worker_channel = c;
    return true;
}

bool isolated_runner::in_worker()
{
    return s_worker_channel.doorbell >= 0;
}

void isolated_runner::serve(body_runner run_body)
{
    worker_channel const& c = s_worker_channel;
    void* const shared = ::mmap(nullptr, BOARD_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, c.board, 0);
    if (shared == MAP_FAILED)
        ::_exit(127);
    ::close(c.board);
    worker_board* const board = static_cast<worker_board*>(shared);
    if (tree_fingerprint() != c.fingerprint) {
        // The run's identifiers would name other cases here: none is run.
        board->show_start_error(TREE_DIFFERS);
        ::_exit(0);
    }
    std::vector<test_unit_id> const none;
    worker_process({c.doorbell, c.commands, c.out, c.err, board, run_body, &none, c.one_case});
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
