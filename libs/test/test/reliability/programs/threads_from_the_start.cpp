// A program that has a second thread before the run begins: a logger whose flushing thread,
// started by a static initializer, holds the logger's lock most of the time. A worker made by fork
// alone would inherit that lock held, by a thread it does not have, and hang at its first line of
// log. The cases log, crash, exit and wait for the flushing thread of their own process. The first
// argument picks the tree: "logging", or "another_tree_when_run_again", whose tree has one case
// more in every run of the program started from one that already built it.
#include <varno/test/unit_test.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <stdlib.h>

using namespace varno::unit_test;

namespace {

class logger {
public:
    logger() : m_flusher([this] { flush_until_stopped(); }) {}
    ~logger()
    {
        m_stop = true;
        m_flusher.join();
    }

    void log(std::string const& line)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending += line;
    }
    unsigned long flushes() const { return m_flushes.load(); }

private:
    void flush_until_stopped()
    {
        while (!m_stop) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_pending.clear();
                ++m_flushes;
                std::this_thread::sleep_for(std::chrono::microseconds(900));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    std::mutex m_lock;
    std::string m_pending;
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned long> m_flushes{0};
    std::thread m_flusher;
};

logger s_logger;

// Set in the environment by the first run of the program; a run started from it finds it.
bool const s_run_again = [] {
    bool const again = std::getenv("THREADS_FROM_THE_START_RAN") != nullptr;
    setenv("THREADS_FROM_THE_START_RAN", "1", 1);
    return again;
}();

int* volatile s_null = nullptr;

void logs_and_checks()
{
    s_logger.log("a line\n");
    VARNO_CHECK(true);
}

// The logger's own thread runs in the case's process.
void the_logger_flushes()
{
    unsigned long const before = s_logger.flushes();
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s_logger.flushes() == before && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    VARNO_CHECK(s_logger.flushes() != before);
}

void logs_and_crashes()
{
    s_logger.log("about to write through a null pointer\n");
    VARNO_CHECK(true);
    *s_null = 1;
}

void logs_and_exits()
{
    s_logger.log("about to exit\n");
    VARNO_CHECK(true);
    std::exit(3);
}

} // namespace

test_suite* init_unit_test_suite(int argc, char* argv[])
{
    std::string const tree = argc > 1 ? argv[1] : "logging";
    test_suite* master = VARNO_TEST_SUITE("threads_from_the_start");
    test_suite* s = VARNO_TEST_SUITE(tree);
    s->add(VARNO_TEST_CASE(&logs_and_checks), 0, 0);
    if (tree == "logging") {
        s->add(VARNO_TEST_CASE(&the_logger_flushes), 0, 0);
        s->add(VARNO_TEST_CASE(&logs_and_crashes), 0, 0);
        s->add(VARNO_TEST_CASE(&logs_and_checks), 0, 0);
        s->add(VARNO_TEST_CASE(&logs_and_exits), 0, 0);
        s->add(VARNO_TEST_CASE(&the_logger_flushes), 0, 0);
    } else if (s_run_again) {
        s->add(VARNO_TEST_CASE(&logs_and_checks), 0, 0);
    }
    s->add(VARNO_TEST_CASE(&logs_and_checks), 0, 0);
    master->add(s, 0, 0);
    return master;
}
