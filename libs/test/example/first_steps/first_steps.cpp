// A first test program: a tree built by hand in init_unit_test_suite, with two suites, checks at
// every level, a test case with an expected failure and a suite that depends on a test case.
#include <varno/test/unit_test.hpp>

#include <stdexcept>
#include <string>
#include <vector>

using namespace varno::unit_test;

namespace {

// The code under test: a tiny word splitter.
std::vector<std::string> split(std::string const& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

void splits_on_blanks()
{
    std::vector<std::string> const words = split("one two  three");
    VARNO_REQUIRE_EQUAL(words.size(), 3u);
    VARNO_CHECK_EQUAL(words[0], "one");
    VARNO_CHECK_EQUAL(words[2], "three");
}

void empty_text_gives_no_words()
{
    VARNO_CHECK(split("").empty());
    VARNO_CHECK(split("   ").empty());
}

// Tabs are not separators yet: this case is known to fail once, and says so.
void tabs_are_separators()
{
    VARNO_CHECK_EQUAL(split("a\tb").size(), 2u);
}

void close_enough()
{
    VARNO_CHECK_CLOSE(0.1 + 0.2, 0.3, 0.0001);
    VARNO_CHECK_THROW(throw std::out_of_range("x"), std::out_of_range);
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("first steps");

    test_suite* splitting = VARNO_TEST_SUITE("splitting");
    test_case* basic = VARNO_TEST_CASE(&splits_on_blanks);
    splitting->add(basic);
    splitting->add(VARNO_TEST_CASE(&empty_text_gives_no_words));
    splitting->add(VARNO_TEST_CASE(&tabs_are_separators), 1); // one failure expected

    // Numbers are only worth checking once the basic splitting works.
    test_suite* numbers = VARNO_TEST_SUITE("numbers");
    numbers->add(VARNO_TEST_CASE(&close_enough));
    numbers->depends_on(basic);

    master->add(splitting);
    master->add(numbers);
    return master;
}
