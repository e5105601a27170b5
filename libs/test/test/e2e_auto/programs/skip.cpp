// Skipping at run time: a skipped case is reported as skipped everywhere and does not fail the
// run; a case that failed before it skipped stays failed.
#define VARNO_AUTO_TEST_MAIN "skip"
#include <varno/test/unit_test.hpp>

#include <string>

namespace {

bool network_available()
{
    return false;
}

struct needs_database {
    needs_database() { VARNO_TEST_SKIP("no database in this environment"); }
};

} // namespace

VARNO_AUTO_TEST_CASE(runs)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_CASE(skipped_with_reason)
{
    VARNO_CHECK(true);
    std::string const interface = "eth0";
    if (!network_available())
        VARNO_TEST_SKIP("no network on " << interface);
    VARNO_ERROR("never reached");
}

VARNO_AUTO_TEST_SUITE(fixtures)

// A fixture's constructor may skip the case before its body runs.
VARNO_FIXTURE_TEST_CASE(skipped_by_fixture, needs_database)
{
    VARNO_ERROR("never reached");
}

VARNO_AUTO_TEST_SUITE_END()

// A failure made before the skip is never hidden by it.
VARNO_AUTO_TEST_CASE(failed_then_skipped)
{
    VARNO_CHECK_EQUAL(1, 2);
    VARNO_TEST_SKIP("too late");
}

// A skip does not carry over to the next case.
VARNO_AUTO_TEST_CASE(runs_after_a_skip)
{
    VARNO_CHECK(true);
}
