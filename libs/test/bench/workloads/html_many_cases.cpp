// The HTML page at scale: a tree of 100,000 test cases in 1,000 suites (or the number given as
// the first argument), one case in a hundred failing, for measuring the page's size and the time
// a browser takes to render it (see run_benchmarks.sh --html).
#include <varno/test/unit_test.hpp>

#include <cstdlib>
#include <string>

using namespace varno::unit_test;

namespace {

void passes()
{
    VARNO_CHECK(true);
}

void fails()
{
    VARNO_CHECK_EQUAL(1 + 1, 3);
}

} // namespace

test_suite* init_unit_test_suite(int argc, char* argv[])
{
    long const cases = argc > 1 ? std::atol(argv[1]) : 100000;
    long const per_suite = 100;
    test_suite* master = new test_suite("many cases");
    for (long s = 0; s * per_suite < cases; ++s) {
        test_suite* suite = new test_suite("suite_" + std::to_string(s));
        for (long c = 0; c < per_suite && s * per_suite + c < cases; ++c) {
            bool const failing = (s * per_suite + c) % 100 == 99;
            suite->add(new test_case("case_" + std::to_string(c), callback0<>(failing ? &fails : &passes)));
        }
        master->add(suite);
    }
    return master;
}
