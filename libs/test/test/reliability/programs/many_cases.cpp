// One suite of 100,000 test cases, built by hand; every case passes a check, the last fails one.
#include <varno/test/unit_test.hpp>

#include <string>

using namespace varno::unit_test;

namespace {

void passes()
{
    VARNO_CHECK(true);
}

void fails()
{
    VARNO_CHECK(false);
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* suite = VARNO_TEST_SUITE("many cases");
    unsigned const count = 100000;
    for (unsigned i = 1; i < count; ++i)
        suite->add(new test_case("case_" + std::to_string(i), callback0<>(&passes)));
    suite->add(new test_case("last_case", callback0<>(&fails)));
    return suite;
}
