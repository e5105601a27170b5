// A run whose outputs go to files: enough log lines at the success level, and enough cases, to
// fill any buffer and a small file system's room; the first case switches the C library to the
// locale of the environment, as many programs do at start, so that every number written after it
// is written under that locale.
#include <varno/test/unit_test.hpp>

#include <clocale>
#include <string>

using namespace varno::unit_test;

namespace {

void sets_the_locale()
{
    VARNO_CHECK(std::setlocale(LC_ALL, "") != nullptr);
}

void many_checks()
{
    for (int i = 0; i < 2000; ++i)
        VARNO_CHECK(i >= 0);
}

void passes()
{
    VARNO_CHECK(true);
}

void fails()
{
    VARNO_CHECK_EQUAL(1000000, 1000001);
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("output files");
    master->add(new test_case("sets_the_locale", callback0<>(&sets_the_locale)));
    master->add(new test_case("many_checks", callback0<>(&many_checks)));
    test_suite* many = VARNO_TEST_SUITE("many");
    for (int i = 1; i <= 300; ++i)
        many->add(new test_case("case_" + std::to_string(i), callback0<>(&passes)));
    master->add(many);
    master->add(new test_case("fails", callback0<>(&fails)));
    return master;
}
