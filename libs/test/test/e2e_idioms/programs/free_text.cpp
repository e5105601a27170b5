// Test cases named by free text, as a suite ported from a framework with sentence names writes
// them: blanks, punctuation that XML, HTML and CMake must carry, a fixture, a failing check, and a
// case named by an identifier beside them. One case is clearly slow, so that the HTML page's
// charts of where the time went have the same slowest row on every run.
#define VARNO_AUTO_TEST_MAIN "free text"
#include <varno/test/unit_test.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The number of words of `text`, blanks between them.
std::size_t count_words(std::string const& text)
{
    std::size_t words = 0;
    bool in_word = false;
    for (char c : text) {
        if (c != ' ' && !in_word)
            ++words;
        in_word = c != ' ';
    }
    return words;
}

struct words_fixture {
    std::vector<std::string> words{"a", "b"};
};

} // namespace

VARNO_TEST("works at the top level")
{
    VARNO_CHECK_EQUAL(count_words(""), 0u);
}

VARNO_AUTO_TEST_SUITE(strings)

VARNO_TEST("splits on blanks")
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    VARNO_CHECK_EQUAL(count_words("a b  c"), 3u);
}

VARNO_TEST("keeps <angles> & \"quotes\" [brackets] $dollars 'too'")
{
    VARNO_CHECK_EQUAL(count_words("x  y"), 3u);
}

VARNO_FIXTURE_TEST("starts with two words", words_fixture)
{
    VARNO_CHECK_EQUAL(words.size(), 2u);
    words.push_back("c");
    VARNO_CHECK_EQUAL(words.back(), "d");
}

VARNO_AUTO_TEST_CASE(identifier_named)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
