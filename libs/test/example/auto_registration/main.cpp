// The example's first file: it names the master suite (which makes it the one file with
// VARNO_AUTO_TEST_MAIN), and holds a free test case and a suite that the second file adds to.
#define VARNO_AUTO_TEST_MAIN "auto registration example"
#include <varno/test/unit_test.hpp>

#include <string>

VARNO_AUTO_TEST_CASE(arithmetic)
{
    VARNO_CHECK_EQUAL(2 + 2, 4);
    VARNO_CHECK(7 % 3 == 1);
}

VARNO_AUTO_TEST_SUITE(strings)

VARNO_AUTO_TEST_CASE(concatenation)
{
    std::string greeting = "hello";
    greeting += ", world";
    VARNO_CHECK_EQUAL(greeting, "hello, world");
}

VARNO_AUTO_TEST_CASE(search)
{
    std::string const text = "auto registration";
    VARNO_REQUIRE(text.find(' ') != std::string::npos);
    VARNO_CHECK_EQUAL(text.substr(text.find(' ') + 1), "registration");
}

VARNO_AUTO_TEST_SUITE_END()
