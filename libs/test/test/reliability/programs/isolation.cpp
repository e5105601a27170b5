// Test cases for the isolated run: bodies that end their process in every way (a fault the
// monitor catches, one it cannot, a stack overflow, abort, exit, _exit, quick_exit, SIGKILL, a
// hang that ignores the time limit's alarm), one that writes garbage back to the run, bodies that
// write to the standard streams themselves, ordinary failures, expected failures and dependencies on cases
// that crash, and what a global changed by one case is in the next. The first argument picks the
// tree: "faults", "ordinary", "globals", "scribbling" or "all".
#include <varno/test/unit_test.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace varno::unit_test;

namespace {

int* volatile s_null = nullptr;
bool volatile s_deeper = true;
int volatile s_changed_by_a_case = 0;

// Calls itself through a volatile pointer with a page of stack each time: the optimiser can
// neither bound the depth nor reuse the frame.
int (*volatile s_descend)(unsigned) = nullptr;

int descend(unsigned depth)
{
    char volatile page[4096];
    page[depth % sizeof page] = 1;
    return s_deeper ? s_descend(depth + 1) + page[0] : 0;
}

void checks_then_passes()
{
    VARNO_CHECK(1 + 1 == 2);
    VARNO_CHECK(2 + 2 == 5);
    VARNO_CHECK(3 + 3 == 6);
}

void null_write()
{
    VARNO_CHECK(true);
    VARNO_CHECKPOINT("writing through a null pointer");
    *s_null = 1;
}

void stack_overflow()
{
    s_descend = &descend;
    VARNO_CHECK(s_descend(0) == 0);
}

// The monitor's own action replaced by the default one: the fault ends the case's process.
void uncaught_fault()
{
    VARNO_CHECK(true);
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}

void abort_called()
{
    std::abort();
}

void exit_called()
{
    VARNO_CHECK(true);
    std::exit(3);
}

void underscore_exit_called()
{
    VARNO_CHECK(1 == 2);
    _exit(4);
}

void quick_exit_called()
{
    std::quick_exit(5);
}

void killed()
{
    VARNO_CHECK(true);
    std::raise(SIGKILL);
}

// The time limit's alarm is blocked: only the run's process can end this case.
void hangs()
{
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, nullptr);
    for (;;)
        pause();
}

// Writes text into every pipe and socket the process holds, the framework's own among them: the
// run's process must neither crash nor wait, and the case ends as its checks say. A pipe whose
// reader is gone (one the test harness left open) refuses the text instead of ending the process.
void writes_garbage()
{
    VARNO_CHECK(true);
    char const junk[] = "Segmentation fault (core dumped)\n\xff\xff\xff\xff\x7f\0\0\0";
    void (*const old_action)(int) = std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 3; fd < 256; ++fd) {
        struct stat st;
        if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
            (void)!write(fd, junk, sizeof junk);
    }
    std::signal(SIGPIPE, old_action);
    VARNO_CHECK(false);
}

// Writes over the memory its worker shares with the run's process, once the run's process has had
// time to take what the earlier cases sent: the run's process must refuse what it then finds, fail
// this case alone and give the next case a new worker.
void writes_over_shared_memory()
{
    VARNO_CHECK(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long begin = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, perms) != 3)
            continue;
        if (perms[1] == 'w' && perms[3] == 's' && line.find("/dev/zero") != std::string::npos)
            std::memset(reinterpret_cast<void*>(begin), 0x5a, end - begin);
    }
    VARNO_CHECK(true);
}

void throws()
{
    throw std::runtime_error("thrown by the body");
}

void writes_to_streams()
{
    std::cout << "the body's own line on standard output" << std::endl;
    std::printf("and one written with printf\n");
    std::cerr << "the body's own line on standard error\n";
    VARNO_CHECK(std::string("out") == "err");
}

void changes_a_global()
{
    s_changed_by_a_case = 1;
    VARNO_CHECK(s_changed_by_a_case == 1);
}

// Shows what the cases before it in the same process left: 1 after changes_a_global, 0 in a
// process that was made after it (a fresh one for every case, or one after a crash).
void reads_the_global()
{
    int const seen = s_changed_by_a_case;
    VARNO_MESSAGE("the global is " << seen);
}

void run_goes_on()
{
    VARNO_CHECK(true);
    VARNO_CHECK(true);
}

void passes()
{
    VARNO_CHECK(1 < 2);
}

void fails()
{
    VARNO_CHECK_MESSAGE(1 > 2, "one is not more than two");
}

void requirement_fails()
{
    VARNO_REQUIRE(false);
    VARNO_CHECK(true);
}

void warns()
{
    VARNO_WARN(false);
    VARNO_MESSAGE("a message from the body");
}

void fails_as_expected()
{
    VARNO_CHECK(false);
    VARNO_CHECK(false);
}

void many_passes()
{
    for (int i = 0; i < 10000; ++i)
        VARNO_CHECK(i >= 0);
}

test_suite* faults(test_unit*& crashing, test_unit*& passing)
{
    test_suite* s = VARNO_TEST_SUITE("faults");
    s->add(VARNO_TEST_CASE(&checks_then_passes), 0, 0);
    test_case* null = VARNO_TEST_CASE(&null_write);
    s->add(null, 0, 0);
    s->add(VARNO_TEST_CASE(&stack_overflow), 0, 0);
    s->add(VARNO_TEST_CASE(&uncaught_fault), 0, 0);
    s->add(VARNO_TEST_CASE(&abort_called), 0, 0);
    s->add(VARNO_TEST_CASE(&exit_called), 0, 0);
    s->add(VARNO_TEST_CASE(&underscore_exit_called), 0, 0);
    s->add(VARNO_TEST_CASE(&quick_exit_called), 0, 0);
    s->add(VARNO_TEST_CASE(&killed), 0, 0);
    s->add(VARNO_TEST_CASE(&hangs), 0, 1);
    s->add(VARNO_TEST_CASE(&writes_garbage), 0, 0);
    s->add(VARNO_TEST_CASE(&throws), 0, 0);
    s->add(VARNO_TEST_CASE(&writes_to_streams), 0, 0);
    test_case* goes_on = VARNO_TEST_CASE(&run_goes_on);
    s->add(goes_on, 0, 0);
    crashing = null;
    passing = goes_on;
    return s;
}

// A body that writes over the memory shared with the run's process, between two that pass.
test_suite* scribbling()
{
    test_suite* s = VARNO_TEST_SUITE("scribbling");
    s->add(VARNO_TEST_CASE(&passes), 0, 0);
    s->add(VARNO_TEST_CASE(&writes_over_shared_memory), 0, 0);
    s->add(VARNO_TEST_CASE(&run_goes_on), 0, 0);
    return s;
}

// What one case leaves in a global, as the cases after it see it.
test_suite* globals()
{
    test_suite* s = VARNO_TEST_SUITE("globals");
    s->add(VARNO_TEST_CASE(&changes_a_global), 0, 0);
    s->add(VARNO_TEST_CASE(&reads_the_global), 0, 0);
    s->add(VARNO_TEST_CASE(&null_write), 0, 0);
    s->add(VARNO_TEST_CASE(&reads_the_global), 0, 0);
    return s;
}

test_suite* ordinary()
{
    test_suite* s = VARNO_TEST_SUITE("ordinary");
    s->add(VARNO_TEST_CASE(&passes), 0, 0);
    s->add(VARNO_TEST_CASE(&fails), 0, 0);
    s->add(VARNO_TEST_CASE(&requirement_fails), 0, 0);
    s->add(VARNO_TEST_CASE(&warns), 0, 0);
    s->add(VARNO_TEST_CASE(&fails_as_expected), 2, 0);
    s->add(VARNO_TEST_CASE(&many_passes), 0, 0);
    test_suite* inner = VARNO_TEST_SUITE("inner");
    inner->add(VARNO_TEST_CASE(&passes), 0, 0);
    inner->add(VARNO_TEST_CASE(&fails), 0, 0);
    s->add(inner, 0, 0);
    return s;
}

} // namespace

test_suite* init_unit_test_suite(int argc, char* argv[])
{
    std::string const tree = argc > 1 ? argv[1] : "all";
    test_suite* master = VARNO_TEST_SUITE("isolation");
    if (tree == "ordinary") {
        master->add(ordinary(), 0, 0);
        return master;
    }
    if (tree == "globals") {
        master->add(globals(), 0, 0);
        return master;
    }
    if (tree == "scribbling") {
        master->add(scribbling(), 0, 0);
        return master;
    }
    test_unit* crashing = nullptr;
    test_unit* passing = nullptr;
    master->add(faults(crashing, passing), 0, 0);
    if (tree == "faults")
        return master;

    master->add(ordinary(), 0, 0);
    // Dependencies on cases whose processes crash or pass: the dependents run or are skipped as
    // in a serial run.
    test_suite* dependent = VARNO_TEST_SUITE("dependent");
    test_case* on_crash = VARNO_TEST_CASE(&passes);
    on_crash->depends_on(crashing);
    dependent->add(on_crash, 0, 0);
    test_case* on_pass = VARNO_TEST_CASE(&run_goes_on);
    on_pass->depends_on(passing);
    dependent->add(on_pass, 0, 0);
    master->add(dependent, 0, 0);
    test_suite* skipped = VARNO_TEST_SUITE("skipped_suite");
    skipped->depends_on(crashing);
    skipped->add(VARNO_TEST_CASE(&passes), 0, 0);
    master->add(skipped, 0, 0);
    return master;
}
