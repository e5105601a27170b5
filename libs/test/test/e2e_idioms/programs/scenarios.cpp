// Scenarios as a suite ported from a behaviour-driven framework writes them: a scenario of several
// givens, whens and thens, "and" steps, a then that fails on purpose, a requirement that ends one
// path while the others still run, and a scenario on a fixture.
#define VARNO_AUTO_TEST_MAIN "scenarios"
#include <varno/test/unit_test.hpp>

#include <string>
#include <vector>

namespace {

class stack {
public:
    void push(int value) { m_values.push_back(value); }
    int pop()
    {
        int const top = m_values.back();
        m_values.pop_back();
        return top;
    }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }

private:
    std::vector<int> m_values;
};

struct greeting {
    std::string text = "hello";
};

} // namespace

VARNO_AUTO_TEST_SUITE(stacks)

VARNO_SCENARIO("a stack grows and shrinks")
{
    VARNO_GIVEN("an empty stack")
    {
        stack s;
        VARNO_REQUIRE(s.empty());

        VARNO_WHEN("one value is pushed")
        {
            s.push(7);
            VARNO_THEN("its size is 1") { VARNO_CHECK_EQUAL(s.size(), 1u); }
            VARNO_AND_THEN("popping gives it back") { VARNO_CHECK_EQUAL(s.pop(), 7); }
            VARNO_AND_WHEN("another is pushed")
            {
                s.push(8);
                VARNO_THEN("the last one is on top") { VARNO_CHECK_EQUAL(s.pop(), 7); }
            }
        }
        VARNO_WHEN("nothing is pushed")
        {
            VARNO_THEN("it stays empty") { VARNO_REQUIRE_EQUAL(s.size(), 1u); }
            VARNO_AND_THEN("it has nothing to pop") { VARNO_CHECK(s.empty()); }
        }
    }
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_FIXTURE_TEST("a greeting on a fixture", greeting)
{
    VARNO_GIVEN("the fixture's text")
    {
        VARNO_THEN("it is hello") { VARNO_CHECK_EQUAL(text, "hello"); }
    }
}
