// Suites nested 1,000 deep below the master suite, with one failing test case at the bottom:
// the failure must reach every enclosing suite's record, and the XML stay balanced.
#include <varno/test/unit_test.hpp>

#include <string>

using namespace varno::unit_test;

namespace {

void bottom()
{
    VARNO_CHECK(true);
    VARNO_ERROR("failure at the bottom");
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("deep");
    test_suite* outer = master;
    for (int depth = 1; depth <= 1000; ++depth) {
        test_suite* inner = VARNO_TEST_SUITE("level_" + std::to_string(depth));
        outer->add(inner);
        outer = inner;
    }
    outer->add(VARNO_TEST_CASE(&bottom));
    return master;
}
