// Faults that leave the process unable to go on: the allocator aborts inside free on a double
// free while a second thread is alive (so it holds its lock), or a time-out interrupts it in the
// middle of an allocation. The program must end within a bounded time, naming the case, with a
// non-zero exit code; it must never hang.
#define VARNO_AUTO_TEST_MAIN "damaged_process"
#include <varno/test/unit_test.hpp>

#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {

// A second thread, alive for the rest of the process, makes the allocator take its locks.
void start_a_sleeping_thread()
{
    std::thread([] {
        for (;;)
            pause();
    }).detach();
}

// Larger than the allocator serves from its per-thread caches, so that free takes its lock.
constexpr std::size_t large = 4000;

} // namespace

VARNO_AUTO_TEST_SUITE(double_free)

VARNO_AUTO_TEST_CASE(with_a_second_thread)
{
    start_a_sleeping_thread();
    void* volatile kept = std::malloc(large); // keeps the freed block away from the heap's top
    void* volatile block = std::malloc(large);
    void* volatile after = std::malloc(large);
    std::free(block);
    std::free(block);
    std::free(after);
    std::free(kept);
}

VARNO_AUTO_TEST_CASE(never_reached)
{
    VARNO_ERROR("the run went on in a process whose allocator was blocked");
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(time_out_while_allocating)

VARNO_AUTO_TEST_CASE_TIMEOUT(allocating_forever, 1)
VARNO_AUTO_TEST_CASE(allocating_forever)
{
    start_a_sleeping_thread();
    for (;;) {
        void* volatile block = std::malloc(large);
        std::free(block);
    }
}

VARNO_AUTO_TEST_CASE(allocates_afterwards)
{
    void* volatile block = std::malloc(large);
    VARNO_CHECK(block != nullptr);
    std::free(block);
}

VARNO_AUTO_TEST_SUITE_END()
