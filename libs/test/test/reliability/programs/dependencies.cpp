// A tree built by hand with dependencies between its units, for shards: cases that depend on a
// case, on a suite and in a suite that depends on a case, with independent cases around them,
// so that a deal that ignored the dependencies would part a unit from what it needs.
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
    VARNO_CHECK_EQUAL(1, 2);
}

test_case* add_case(test_suite* suite, char const* name, void (*body)() = &passes)
{
    test_case* tc = new test_case(name, body);
    suite->add(tc);
    return tc;
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("dependencies");
    add_case(master, "x0");
    test_case* t1 = add_case(master, "t1");
    add_case(master, "x1");
    add_case(master, "t2")->depends_on(t1);
    test_case* u1 = add_case(master, "u1", &fails);
    add_case(master, "x2");
    // Skipped in every run, sharded or not: what it depends on fails.
    add_case(master, "u2")->depends_on(u1);

    test_suite* needs_t1 = VARNO_TEST_SUITE("needs_t1");
    add_case(needs_t1, "a");
    add_case(needs_t1, "b");
    needs_t1->depends_on(t1);
    master->add(needs_t1);

    add_case(master, "x3");
    add_case(master, "needs_the_suite")->depends_on(needs_t1);
    add_case(master, "x4");
    add_case(master, "x5");
    return master;
}
