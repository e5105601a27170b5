// Suite and global fixtures: a global one around the run, a suite's shared by its cases (each
// sees what the one before it left), a nested suite's own beside its parent's, and a suite whose
// fixture cannot be built, whose cases fail with the reason while the run goes on. Each fixture
// says on standard output when it is built and destroyed.
#define VARNO_AUTO_TEST_MAIN "fixtures"
#include <varno/test/shared_fixture.hpp>
#include <varno/test/unit_test.hpp>

#include <iostream>
#include <stdexcept>

namespace {

struct run_clock {
    run_clock() { std::cout << "[run_clock built]" << std::endl; }
    ~run_clock() { std::cout << "[run_clock destroyed]" << std::endl; }
    int ticks = 0;
};

struct counter {
    counter() { std::cout << "[counter built]" << std::endl; }
    ~counter() { std::cout << "[counter destroyed]" << std::endl; }
    int value = 0;
};

struct inner_counter {
    inner_counter() { std::cout << "[inner_counter built]" << std::endl; }
    ~inner_counter() { std::cout << "[inner_counter destroyed]" << std::endl; }
    int value = 100;
};

struct database {
    database() { throw std::runtime_error("no database at localhost:5432"); }
};

} // namespace

VARNO_GLOBAL_FIXTURE(run_clock)

VARNO_AUTO_TEST_SUITE(shared)
VARNO_SUITE_FIXTURE(counter)

VARNO_TEST("first sees a fresh counter")
{
    VARNO_CHECK_EQUAL(++varno::unit_test::shared_fixture<counter>().value, 1);
    ++varno::unit_test::shared_fixture<run_clock>().ticks;
}

VARNO_TEST("second sees what the first left")
{
    VARNO_CHECK_EQUAL(++varno::unit_test::shared_fixture<counter>().value, 2);
}

VARNO_AUTO_TEST_SUITE(nested)
VARNO_SUITE_FIXTURE(inner_counter)

VARNO_TEST("sees both fixtures")
{
    VARNO_CHECK_EQUAL(varno::unit_test::shared_fixture<inner_counter>().value, 100);
    VARNO_CHECK_EQUAL(varno::unit_test::shared_fixture<counter>().value, 2);
}

VARNO_AUTO_TEST_SUITE_END()
VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(broken)
VARNO_SUITE_FIXTURE(database)

VARNO_TEST("queries") {}
VARNO_TEST("updates") {}

VARNO_AUTO_TEST_SUITE_END()

VARNO_TEST("after the broken suite")
{
    VARNO_CHECK_EQUAL(varno::unit_test::shared_fixture<run_clock>().ticks, 1);
    VARNO_CHECK_THROW(varno::unit_test::shared_fixture<counter>(), std::logic_error);
}
