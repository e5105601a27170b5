// The first file of an auto-registered program with suites over two files: free cases, nested
// suites that the second file reopens, and fixtures (their order of construction and destruction,
// members seen by the body, and fixtures that throw).
#define VARNO_AUTO_TEST_MAIN "auto tree"
#include <varno/test/unit_test.hpp>

#include <iostream>
#include <stdexcept>

VARNO_AUTO_TEST_CASE(first)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE(outer)

VARNO_AUTO_TEST_CASE(alpha)
{
    VARNO_CHECK_EQUAL(1 + 1, 2);
}

VARNO_AUTO_TEST_SUITE(inner)

VARNO_AUTO_TEST_CASE(deep_pass)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_CASE(beta)
{
    VARNO_CHECK_EQUAL(2 * 3, 7);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(fixtures)

struct tracer {
    tracer() { std::cout << "tracer constructed" << std::endl; }
    ~tracer() { std::cout << "tracer destroyed" << std::endl; }
    int value = 42;
};

VARNO_FIXTURE_TEST_CASE(uses_members, tracer)
{
    std::cout << "body of uses_members sees " << value << std::endl;
    value = 7;
}

VARNO_FIXTURE_TEST_CASE(fresh_fixture, tracer)
{
    std::cout << "body of fresh_fixture sees " << value << std::endl;
    VARNO_CHECK_EQUAL(value, 42);
}

struct throwing_setup {
    throwing_setup() { throw std::runtime_error("fixture setup failed"); }
};

VARNO_FIXTURE_TEST_CASE(setup_throws, throwing_setup)
{
    std::cout << "body of setup_throws ran" << std::endl;
}

struct throwing_teardown {
    ~throwing_teardown() noexcept(false) { throw std::runtime_error("fixture teardown failed"); }
};

VARNO_FIXTURE_TEST_CASE(teardown_throws, throwing_teardown)
{
    std::cout << "body of teardown_throws ran" << std::endl;
}

// Both the body and the teardown throw: the body's exception is the one reported, and the
// program goes on instead of ending on a second exception.
VARNO_FIXTURE_TEST_CASE(body_and_teardown_throw, throwing_teardown)
{
    throw std::logic_error("body failed");
}

VARNO_AUTO_TEST_CASE(after_the_throwing_fixtures)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
