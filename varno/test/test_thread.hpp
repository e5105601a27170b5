// Threads of a test case. Checks may be made on any thread while a case runs; a thread body run
// through run_thread_body (or a test_thread, which does that for its function) also ends cleanly
// where a requirement fails or an exception escapes, and the case is marked failed.
#ifndef VARNO_TEST_TEST_THREAD_HPP
#define VARNO_TEST_TEST_THREAD_HPP

#include <varno/test/detail/config.hpp>

#include <functional>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace varno {
namespace unit_test {

namespace ut_detail {

// Runs body(context) as a test thread body: a failed requirement ends it, an exception that
// escapes it is reported as an error of the running case, and nothing leaves it.
VARNO_TEST_DECL void run_thread_body(void (*body)(void*), void* context) noexcept;

} // namespace ut_detail

// Calls f(args...) on the calling thread as the body of a thread of the running test case, for
// threads that test code starts by other means (a thread pool, std::async, a std::thread):
//     std::thread t([&] { varno::unit_test::run_thread_body([&] { VARNO_REQUIRE(ready()); ... }); });
// A failed VARNO_REQUIRE (or VARNO_FAIL) ends the body there and marks the case failed; an
// exception that escapes the body is logged as an error of the case, which fails, and is not
// passed on. Without it a failed requirement on another thread than the case's is reported
// the same way but the thread goes on after the check.
template <typename F, typename... Args> void run_thread_body(F&& f, Args&&... args) noexcept
{
    auto call = [&] { std::invoke(std::forward<F>(f), std::forward<Args>(args)...); };
    ut_detail::run_thread_body([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
}

// A std::thread whose function runs through run_thread_body, and which joins on destruction
// rather than ending the program when it is still running.
class test_thread {
public:
    test_thread() noexcept = default;

    template <typename F, typename... Args,
              typename = std::enable_if_t<!std::is_same<std::decay_t<F>, test_thread>::value>>
    explicit test_thread(F&& f, Args&&... args)
        : m_thread(
              [](std::decay_t<F> fn, std::decay_t<Args>... a) {
                  run_thread_body([&] { std::invoke(std::move(fn), std::move(a)...); });
              },
              std::forward<F>(f), std::forward<Args>(args)...)
    {
    }

    test_thread(test_thread&&) noexcept = default;
    test_thread& operator=(test_thread&& other) noexcept
    {
        if (this != &other) {
            join_if_running();
            m_thread = std::move(other.m_thread);
        }
        return *this;
    }
    ~test_thread() { join_if_running(); }

    bool joinable() const noexcept { return m_thread.joinable(); }
    std::thread::id get_id() const noexcept { return m_thread.get_id(); }
    void join() { m_thread.join(); }
    void detach() { m_thread.detach(); }

private:
    void join_if_running()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::thread m_thread;
};

} // namespace unit_test
} // namespace varno

#endif
