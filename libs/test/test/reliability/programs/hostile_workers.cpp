// Test cases that turn on the isolated run's own machinery from inside a worker: a body that
// closes every descriptor it inherited and stops or waits for ever, one that forks a child which
// checks, one that writes over the count of passes its worker shows the run, one that writes more
// than its capture file may take, one that leaves a process behind holding its worker's channel,
// one whose forked child comes back from the body (or from one of its section paths), and ordinary
// cases for runs started with too few descriptors or with SIGCHLD ignored. The first argument picks
// the tree: "closes_and_stops", "closes_and_pauses", "sigchld", "forked_child", "child_returns",
// "child_returns_from_a_section", "shown_count", "slow", "captures", "capture_limit", "lingering"
// or "tmpdir".
#include <varno/test/unit_test.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <iostream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace varno::unit_test;

namespace {

void close_inherited_descriptors()
{
    for (int fd = 3; fd < 1024; ++fd)
        close(fd);
}

// Closes what it inherited (the run's channels among them) and stops itself: only the run's
// process, by the case's time limit, can end it.
void closes_descriptors_and_stops()
{
    VARNO_CHECK(true);
    close_inherited_descriptors();
    std::raise(SIGSTOP);
}

// The same with its time limit's alarm blocked and no limit, waiting for ever: only an interrupt
// of the run ends it. It says where it is in a file the test script waits for.
void closes_descriptors_and_pauses()
{
    VARNO_CHECK(true);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, nullptr);
    close_inherited_descriptors();
    {
        std::ofstream reached("reached");
        reached << "paused\n";
    }
    for (;;)
        pause();
}

void passes()
{
    VARNO_CHECK(1 < 2);
}

void killed()
{
    VARNO_CHECK(true);
    std::raise(SIGKILL);
}

// The body sees SIGCHLD as the program had it before the run.
void sees_sigchld_ignored()
{
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    VARNO_CHECK(now.sa_handler == SIG_IGN);
}

// A child of the body checks, as a serial run's child would: its checks count in no report of
// the run. `how` ends the child.
void forks_a_checking_child(void (*how)(int))
{
    VARNO_CHECK(true);
    pid_t const child = fork();
    if (child == 0) {
        for (int i = 0; i < 1000; ++i)
            VARNO_CHECK(i >= 0);
        VARNO_CHECK_MESSAGE(false, "a failure in the child");
        how(0);
    }
    int status = -1;
    VARNO_REQUIRE(child > 0);
    VARNO_CHECK(waitpid(child, &status, 0) == child);
    VARNO_CHECK(WIFEXITED(status));
}

void exit_now(int status)
{
    std::exit(status);
}

void child_ends_by_exit()
{
    forks_a_checking_child(&exit_now);
}

void child_ends_by_underscore_exit()
{
    forks_a_checking_child(&_exit);
}

// The child checks and comes back from the body, as if it were the body's own process.
void child_returns_from_the_body()
{
    VARNO_CHECK(true);
    pid_t const child = fork();
    if (child == 0) {
        std::printf("the child comes back from the body\n");
        VARNO_CHECK_MESSAGE(false, "a failure in the child");
        return;
    }
    int status = -1;
    VARNO_REQUIRE(child > 0);
    VARNO_CHECK(waitpid(child, &status, 0) == child);
    VARNO_CHECK(WIFEXITED(status));
}

// The child comes back from the first of the body's two section paths; were it to go on, it would
// run the second path too, writing its line twice.
void child_returns_from_a_section()
{
    VARNO_SECTION("forks")
    {
        pid_t const child = fork();
        if (child == 0) {
            std::printf("the child comes back from the first section path\n");
            return;
        }
        int status = -1;
        VARNO_REQUIRE(child > 0);
        VARNO_CHECK(waitpid(child, &status, 0) == child);
        VARNO_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    VARNO_SECTION("after")
    {
        std::printf("the second section path runs\n");
    }
}

// Writes a huge count over the first word of every shared writable mapping: where the worker
// shows the run its running case's passes.
void write_over_shown_count()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long begin = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, perms) == 3 && perms[1] == 'w' &&
            perms[3] == 's') {
            counter_t const huge = 123456789;
            std::memcpy(reinterpret_cast<void*>(begin), &huge, sizeof huge);
        }
    }
}

void writes_over_its_count_and_passes()
{
    VARNO_CHECK(true);
    write_over_shown_count();
    VARNO_CHECK(true);
}

void writes_over_its_count_and_dies()
{
    VARNO_CHECK(true);
    write_over_shown_count();
    std::raise(SIGKILL);
}

// Long enough that the run's process waits for it and makes more workers.
void passes_slowly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    VARNO_CHECK(true);
}

void writes_a_line()
{
    std::cout << "a line from " << framework::current_test_case().p_name.get() << std::endl;
    std::cerr << "and one on standard error" << std::endl;
    VARNO_CHECK(true);
}

// Leaves a process behind that holds what its worker held (the worker's doorbell among it) for a
// while after the case ends: the run's process then finds the worker ended only on its next look,
// while the walk may already be at the next case.
void leaves_a_process_behind()
{
    pid_t const pid = fork();
    if (pid == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        _exit(0);
    }
    VARNO_CHECK(pid > 0);
}

// Where the cases of the "lingering" tree note each run of theirs: a file of the run's own in
// LINGERING_RUNS_DIR (the run's process is the parent of every worker made by fork).
std::string runs_file()
{
    char const* const dir = std::getenv("LINGERING_RUNS_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/lingering-runs-" + std::to_string(getppid());
}

void writes_a_line_and_notes_its_run()
{
    std::ofstream(runs_file(), std::ios::app) << framework::current_test_case().p_name.get() << '\n';
    std::cout << "a line from " << framework::current_test_case().p_name.get() << std::endl;
    VARNO_CHECK(true);
}

// Runs after the cases before it have been reported: each of them ran once.
void every_case_ran_once()
{
    // A second run of a case, had there been one, has ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::map<std::string, int> runs;
    std::ifstream notes(runs_file());
    for (std::string name; std::getline(notes, name);)
        ++runs[name];
    std::remove(runs_file().c_str());
    VARNO_CHECK_EQUAL(runs.size(), 4u);
    for (auto const& r : runs)
        VARNO_CHECK_MESSAGE(r.second == 1, r.first << " ran " << r.second << " times");
}

// Writes 64 KiB to standard output while files may not grow past 4 KiB: as on a full file system
// under the capture, the write is refused. The limit and SIGXFSZ are put back before the end.
void writes_past_a_file_size_limit()
{
    struct rlimit const small = {4096, RLIM_INFINITY};
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    void (*const old_action)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    std::string const block(1024, 'x');
    for (int i = 0; i < 64; ++i)
        std::cout << block;
    std::cout << std::endl;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_action);
    VARNO_CHECK(true);
}

// Its standard output is a file in TMPDIR.
void captured_in_tmpdir()
{
    char path[4096] = {};
    ssize_t const n = readlink("/proc/self/fd/1", path, sizeof path - 1);
    char const* const tmpdir = std::getenv("TMPDIR");
    VARNO_REQUIRE(n > 0 && tmpdir != nullptr);
    VARNO_CHECK_MESSAGE(std::strncmp(path, tmpdir, std::strlen(tmpdir)) == 0,
                        "standard output is not captured in TMPDIR");
}

// `count` cases of one body, named name_0, name_1, ...; the last of them.
test_case* add_numbered(test_suite* s, void (*body)(), std::string const& name, int count)
{
    test_case* last = nullptr;
    for (int i = 0; i < count; ++i) {
        last = make_test_case(callback0<>(body), name + "_" + std::to_string(i));
        s->add(last, 0, 0);
    }
    return last;
}

} // namespace

test_suite* init_unit_test_suite(int argc, char* argv[])
{
    std::string const tree = argc > 1 ? argv[1] : "";
    test_suite* master = VARNO_TEST_SUITE("hostile_workers");
    test_suite* s = VARNO_TEST_SUITE(tree);
    if (tree == "closes_and_stops") {
        s->add(VARNO_TEST_CASE(&closes_descriptors_and_stops), 0, 1);
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
    } else if (tree == "closes_and_pauses") {
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
        s->add(VARNO_TEST_CASE(&closes_descriptors_and_pauses), 0, 0);
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
    } else if (tree == "sigchld") {
        s->add(VARNO_TEST_CASE(&killed), 0, 0);
        s->add(VARNO_TEST_CASE(&sees_sigchld_ignored), 0, 0);
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
    } else if (tree == "forked_child") {
        s->add(VARNO_TEST_CASE(&child_ends_by_exit), 0, 0);
        s->add(VARNO_TEST_CASE(&child_ends_by_underscore_exit), 0, 0);
    } else if (tree == "child_returns") {
        s->add(VARNO_TEST_CASE(&child_returns_from_the_body), 0, 10);
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
    } else if (tree == "child_returns_from_a_section") {
        s->add(VARNO_TEST_CASE(&child_returns_from_a_section), 0, 10);
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
    } else if (tree == "shown_count") {
        s->add(VARNO_TEST_CASE(&writes_over_its_count_and_passes), 0, 0);
        s->add(VARNO_TEST_CASE(&writes_over_its_count_and_dies), 0, 0);
        s->add(VARNO_TEST_CASE(&passes), 0, 0);
    } else if (tree == "slow") {
        add_numbered(s, &passes_slowly, "passes_slowly", 20);
    } else if (tree == "captures") {
        add_numbered(s, &writes_a_line, "writes_a_line", 6);
    } else if (tree == "lingering") {
        add_numbered(s, &leaves_a_process_behind, "leaves_a_process_behind", 2);
        test_case* const last = add_numbered(s, &writes_a_line_and_notes_its_run, "writes_a_line", 4);
        test_case* const check = VARNO_TEST_CASE(&every_case_ran_once);
        // Handed out only when the walk reaches it, after every case before it.
        check->depends_on(last);
        s->add(check, 0, 0);
    } else if (tree == "capture_limit") {
        s->add(VARNO_TEST_CASE(&writes_past_a_file_size_limit), 0, 0);
        s->add(VARNO_TEST_CASE(&writes_a_line), 0, 0);
    } else if (tree == "tmpdir") {
        s->add(VARNO_TEST_CASE(&captured_in_tmpdir), 0, 0);
    }
    master->add(s, 0, 0);
    return master;
}
