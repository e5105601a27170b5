// The consumer's second file: more cases for the first file's suite, one nested suite deeper,
// and a case that sees what the discovery's test properties and extra arguments gave it.
#include <varno/test/unit_test.hpp>

#include <cstdlib>
#include <cstring>

VARNO_AUTO_TEST_SUITE(group)

VARNO_AUTO_TEST_CASE(sees_environment)
{
    char const* a = std::getenv("VARNO_CONSUMER_A");
    char const* b = std::getenv("VARNO_CONSUMER_B");
    VARNO_REQUIRE(a != nullptr && b != nullptr);
    VARNO_CHECK(std::strcmp(a, "1") == 0);
    VARNO_CHECK(std::strcmp(b, "2") == 0);
}

VARNO_AUTO_TEST_SUITE(nested)

VARNO_AUTO_TEST_CASE(deep)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE_END()
