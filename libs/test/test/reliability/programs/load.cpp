// Heavy use of one test case: many passing or failing checks (their number from the
// environment, so the same program measures its peak memory at two counts) and a failure
// message of one megabyte.
#define VARNO_AUTO_TEST_MAIN "load"
#include <varno/test/unit_test.hpp>

#include <cstdlib>
#include <string>

namespace {

unsigned long checks_to_make(unsigned long fallback)
{
    char const* text = std::getenv("RELIABILITY_CHECKS");
    return text ? std::strtoul(text, nullptr, 10) : fallback;
}

} // namespace

VARNO_AUTO_TEST_CASE(passing_checks)
{
    unsigned long const count = checks_to_make(1000000);
    // Read anew for every check, so that the loop cannot be folded into one count.
    unsigned long volatile limit = count;
    for (unsigned long i = 0; i < count; ++i)
        VARNO_CHECK(i < limit);
}

VARNO_AUTO_TEST_CASE(failing_checks)
{
    unsigned long const count = checks_to_make(100000);
    for (unsigned long i = 0; i < count; ++i)
        VARNO_CHECK_EQUAL(i - i, count);
}

VARNO_AUTO_TEST_CASE(megabyte_failure_message)
{
    std::string const message(1 << 20, 'x');
    VARNO_CHECK_MESSAGE(message.empty(), "a long message: " << message << " and its end");
}
