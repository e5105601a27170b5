// Data-driven and typed test cases: one registered case per sample and per type, each named on
// its own and with its sample shown with its failures.
#define VARNO_AUTO_TEST_MAIN "generated"
#include <varno/test/data_test_case.hpp>
#include <varno/test/test_case_template.hpp>
#include <varno/test/unit_test.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

int twice(int x)
{
    return x == 3 ? 7 : 2 * x;
}

std::vector<std::string> const words = {"one", "two", "three"};

} // namespace

// A braced list: the third sample fails and names itself.
VARNO_DATA_TEST_CASE(doubles, x, {1, 2, 3, 4})
{
    VARNO_CHECK_EQUAL(twice(x), 2 * x);
}

// Any range; strings as samples.
VARNO_DATA_TEST_CASE(short_words, word, words)
{
    VARNO_CHECK(word.size() <= 3);
}

VARNO_AUTO_TEST_SUITE(combined)

// Zipped: the i-th elements together, as long as the shortest range.
VARNO_DATA_TEST_CASE(zipped, row, varno::data::zip(std::array<int, 3>{1, 2, 3}, words))
{
    VARNO_CHECK_EQUAL(int(std::get<1>(row).size()), 3);
}

// Crossed: every combination, the last range fastest.
VARNO_DATA_TEST_CASE(crossed, pair, varno::data::cross(std::vector<int>{1, 2}, std::vector<char>{'a', 'b'}))
{
    auto const [number, letter] = pair;
    VARNO_CHECK(number != 2 || letter != 'b');
}

VARNO_AUTO_TEST_SUITE_END()

// One case per type, named with the declaration and the type.
VARNO_AUTO_TEST_CASE_TEMPLATE(value_initialised_is_zero, T, int, unsigned char, double, std::pair<int, int>)
{
    VARNO_CHECK(T() == T());
    VARNO_CHECK(sizeof(T) <= 4);
}

// A type is named as the arguments write it, not as the compiler spells std::string.
VARNO_AUTO_TEST_CASE_TEMPLATE(fits_in_a_word, T, int, std::string)
{
    VARNO_CHECK(sizeof(T) <= sizeof(void*));
}

// Samples are shown as operands are: a byte as a number, strings quoted and escaped.
VARNO_DATA_TEST_CASE(bytes_and_texts, row,
                     varno::data::zip(std::vector<std::uint8_t>{7, 200}, std::vector<std::string>{"a", "tab\there"}))
{
    VARNO_CHECK(std::get<0>(row) < 100);
}

// An empty dataset makes a suite without cases.
VARNO_DATA_TEST_CASE(nothing, x, std::vector<int>())
{
    VARNO_CHECK(x == 0);
}
