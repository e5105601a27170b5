// A case whose messages have texts that cost something to compose: each operand counts its
// printing, and the case writes how many texts were composed. A run composes a message's text only
// when the log shows messages or a listener reads it (the reporter "heard", which writes each
// message and warning it hears, and each passing check), in its own process or in a worker's. With WITH_A_THREAD_FROM_THE_START
// the program has a second thread before its run begins, so that isolated runs execute their
// workers anew.
#define VARNO_AUTO_TEST_MAIN "message texts"
#include <varno/test/unit_test.hpp>
#include <varno/test/reporters/reporter.hpp>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#if defined(WITH_A_THREAD_FROM_THE_START)
#include <chrono>
#include <thread>
#endif

using namespace varno::unit_test;

namespace {

int s_composed = 0;

// An operand whose printing is counted.
struct counted_text {
    char const* text;
};

std::ostream& operator<<(std::ostream& out, counted_text const& t)
{
    ++s_composed;
    return out << t.text;
}

#if defined(WITH_A_THREAD_FROM_THE_START)
// Runs for the program's life, from a static initializer on.
class idle_thread {
public:
    idle_thread() : m_thread([this] {
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    })
    {
    }
    ~idle_thread()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

idle_thread s_idle_thread;
#endif

// Writes each message and warning it hears, with its text, and each passing check.
class heard_messages : public reporter {
public:
    using reporter::reporter;

    void on_message(message_event const& ev) override { out() << "heard: " << ev.message() << '\n'; }
    void on_assertion(assertion_event const& ev) override
    {
        if (ev.passed)
            out() << "heard: a passing check\n";
    }
    bool hears_passed_assertions() const override { return true; }
};

} // namespace

VARNO_TEST_REPORTER("heard", heard_messages, "the messages and warnings heard, with their texts");

VARNO_AUTO_TEST_CASE(messages_and_a_warning)
{
    VARNO_MESSAGE("first " << counted_text{"message"});
    VARNO_WARN_MESSAGE(false, "a warning " << counted_text{"text"});
    VARNO_MESSAGE("second " << counted_text{"message"});
    VARNO_CHECK(true);
    std::printf("texts composed: %d\n", s_composed);
    std::fflush(stdout);
}

VARNO_AUTO_TEST_CASE(a_failed_check_is_composed_as_the_log_shows_it)
{
    s_composed = 0;
    VARNO_CHECK_MESSAGE(false, "failed " << counted_text{"check"});
    std::printf("texts composed: %d\n", s_composed);
    std::fflush(stdout);
}
