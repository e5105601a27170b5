// A critical fault inside nested sections: it ends the whole run, as any critical fault does;
// its sections are named and closed before the test case, and no later path or case runs.
#define VARNO_AUTO_TEST_MAIN "critical"
#include <varno/test/unit_test.hpp>

#include <csignal>

VARNO_AUTO_TEST_CASE(memory_fault)
{
    VARNO_SECTION("outer")
    {
        VARNO_SECTION("faults")
        {
            std::raise(SIGSEGV);
        }
        VARNO_SECTION("never runs")
        {
            VARNO_CHECK(true);
        }
    }
}

VARNO_AUTO_TEST_CASE(never_runs)
{
    VARNO_CHECK(true);
}
