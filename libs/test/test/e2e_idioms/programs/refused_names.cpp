// A tree with one more test case, named by the environment variable REFUSED_NAME, in the suite
// "strings": the name must be refused, as the building of the tree fails with the declaration's
// position. Registered through the function the VARNO_TEST macro calls, so that one program
// tries every name.
#define VARNO_AUTO_TEST_MAIN "refused names"
#include <varno/test/unit_test.hpp>

#include <cstdlib>

namespace {

void body() {}

char const* refused_name()
{
    char const* name = std::getenv("REFUSED_NAME");
    return name != nullptr ? name : "unset";
}

} // namespace

VARNO_AUTO_TEST_SUITE(strings)

VARNO_TEST("splits on blanks") {}

static ::varno::unit_test::ut_detail::auto_registrar const s_refused(
    &::varno::unit_test::ut_detail::auto_register_test_case, VARNO_AUTO_TU_KEY, refused_name(), &body, __FILE__,
    __LINE__);

VARNO_AUTO_TEST_SUITE_END()
