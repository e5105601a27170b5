// Disabled test cases: listed as disabled, reported as skipped with their reasons without running
// (a disabled fixture case builds no fixture), and run when the selection names them exactly.
#define VARNO_AUTO_TEST_MAIN "disabled"
#include <varno/test/data_test_case.hpp>
#include <varno/test/unit_test.hpp>

#include <stdexcept>

namespace {

struct refusing_fixture {
    refusing_fixture() { throw std::runtime_error("the fixture of a disabled case was built"); }
};

} // namespace

VARNO_AUTO_TEST_CASE(runs)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_CASE_DISABLED(needs_staging, "the staging server is down")
VARNO_AUTO_TEST_CASE(needs_staging)
{
    VARNO_ERROR("a disabled case ran");
}

VARNO_AUTO_TEST_SUITE(fixtures)

VARNO_AUTO_TEST_CASE_DISABLED(never_built, "")
VARNO_FIXTURE_TEST_CASE(never_built, refusing_fixture) {}

VARNO_AUTO_TEST_CASE(plain)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

// Every case of a data-driven declaration.
VARNO_AUTO_TEST_CASE_DISABLED(rows, "rows above 1 wait for the parser")
VARNO_DATA_TEST_CASE(rows, x, {1, 2, 3})
{
    VARNO_CHECK_LT(x, 2);
}

// A reason of several lines stays on the unit's line in the listing.
VARNO_AUTO_TEST_CASE_DISABLED(two_lines, "first line\nsecond line")
VARNO_AUTO_TEST_CASE(two_lines)
{
    VARNO_CHECK(true);
}
