// The example's second file: fixture test cases in a suite of their own, a case that is allowed a
// known failure, a case with a time limit, and more cases for the suite the first file opened.
#include <varno/test/unit_test.hpp>

#include <string>
#include <vector>

namespace {

// Every fixture test case gets a fresh one, so what a case does to it never reaches another.
struct three_numbers {
    std::vector<int> numbers{1, 2, 3};
};

} // namespace

VARNO_AUTO_TEST_SUITE(containers)

VARNO_FIXTURE_TEST_CASE(push_back, three_numbers)
{
    numbers.push_back(4);
    VARNO_CHECK_EQUAL(numbers.size(), 4u);
    VARNO_CHECK_EQUAL(numbers.back(), 4);
}

VARNO_FIXTURE_TEST_CASE(pop_back, three_numbers)
{
    numbers.pop_back();
    VARNO_CHECK_EQUAL(numbers.size(), 2u);
}

// A known surprise of binary floating point, kept visible: the case may fail one assertion and
// still pass.
VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES(decimal_fractions, 1)
VARNO_AUTO_TEST_CASE(decimal_fractions)
{
    VARNO_CHECK_EQUAL(0.5 + 0.25, 0.75);
    VARNO_CHECK(0.1 + 0.2 == 0.3);
}

// Cut off, and failed, if it ever takes longer than five seconds.
VARNO_AUTO_TEST_CASE_TIMEOUT(bounded, 5)
VARNO_AUTO_TEST_CASE(bounded)
{
    std::vector<int> squares;
    for (int i = 0; i < 1000; ++i)
        squares.push_back(i * i);
    VARNO_CHECK_EQUAL(squares[999], 998001);
}

VARNO_AUTO_TEST_SUITE_END()

// The suite of the first file, opened again: these cases join it.
VARNO_AUTO_TEST_SUITE(strings)

VARNO_AUTO_TEST_CASE(comparison)
{
    VARNO_CHECK(std::string("abc") < std::string("abd"));
}

VARNO_AUTO_TEST_SUITE_END()
