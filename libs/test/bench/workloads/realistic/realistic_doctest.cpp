// The realistic workload in doctest: the same 40 test cases as the Varno.Test version, each
// feature written as doctest spells it.
#include <doctest/doctest.h>

#include "subject.hpp"

#include <string>
#include <tuple>
#include <vector>

using subject::bounded_stack;

TEST_CASE("split_basic")
{
    std::vector<std::string> const parts = subject::split("a,b,c", ',');
    // Must stop the case on failure, as CHECK would carry on to parts[2] even if that element did
    // not exist.
    REQUIRE(parts.size() == 3u);
    CHECK(parts[0] == "a");
    CHECK(parts[2] == "c");
}

TEST_CASE("split_empty_fields")
{
    // A separator at either end produces an empty field there, so ",x," yields three entries and
    // not one.
    std::vector<std::string> const expected{"", "x", ""};
    CHECK(subject::split(",x,", ',') == expected);
}

TEST_CASE("split_whole_vectors")
{
    // CHECK takes variable arguments, so the comma between the braces needs no extra parentheses.
    CHECK(subject::split("1 2", ' ') == std::vector<std::string>{"1", "2"});
    CHECK(subject::split("", ' ').size() == 1u);
}

TEST_CASE("trim_sections")
{
    // Built again on each pass: doctest restarts the body until every subcase has been entered,
    // here three times.
    std::string const padded = "  word\t";
    SUBCASE("both ends") { CHECK(subject::trim(padded) == "word"); }
    SUBCASE("nothing to trim") { CHECK(subject::trim("word") == "word"); }
    SUBCASE("only blanks") { CHECK(subject::trim("   ").empty()); }
}

TEST_CASE("upper_case")
{
    CHECK(subject::upper("abc") == "ABC");
    CHECK(subject::upper("a1-b") == "A1-B");
    CHECK(subject::upper("") == "");
}

TEST_CASE("trims")
{
    // One run of the case covers all four texts. CHECK does not stop on failure, so a bad text
    // does not hide the ones after it.
    for (char const* text : {" a", "a ", " a ", "\ta"}) {
        // Names the text in a failure message; without it the loop would not show which round
        // failed.
        CAPTURE(text);
        CHECK(subject::trim(text) == "a");
    }
}

TEST_CASE("word_counts_map")
{
    std::map<std::string, int> const counts = subject::word_counts("to be or not to be");
    // Six words, four distinct: "to" and "be" twice, "or" and "not" once.
    CHECK(counts.size() == 4u);
    CHECK(counts.at("to") == 2);
    CHECK(counts.at("or") == 1);
    CHECK(counts.count("maybe") == 0u);
}

TEST_CASE("word_counts_sections")
{
    SUBCASE("empty text") { CHECK(subject::word_counts("").empty()); }
    SUBCASE("repeated blanks") { CHECK(subject::word_counts("a  a").at("a") == 2); }
}

TEST_CASE("parse_valid")
{
    CHECK(subject::parse_int("42") == 42);
    CHECK(subject::parse_int("-7") == -7);
    CHECK(subject::parse_int("0") == 0);
}

TEST_CASE("parse_invalid")
{
    CHECK_THROWS_AS(subject::parse_int(""), std::invalid_argument);
    CHECK_THROWS_AS(subject::parse_int("12x"), std::invalid_argument);
    // Checks the message and the type in one go, so an exception of another type with the same
    // text fails.
    CHECK_THROWS_WITH_AS(subject::parse_int(""), "empty", std::invalid_argument);
    CHECK_NOTHROW(subject::parse_int("5"));
}

TEST_CASE("parse_table")
{
    // The rows are data inside a single case, so the three of them are reported as one test and
    // not three.
    std::vector<std::tuple<std::string, int>> const rows{{"1", 1}, {"22", 22}, {"-3", -3}};
    for (auto const& [text, value] : rows) {
        INFO("text " << text);
        CHECK(subject::parse_int(text) == value);
    }
}

TEST_CASE("mean_of_doubles")
{
    CHECK(subject::mean(std::vector<double>{1.0, 2.0, 4.0}) == doctest::Approx(7.0 / 3.0).epsilon(1e-9));
    // doctest adds 1 to the magnitude before scaling by epsilon, so the tolerance around 0.0 is
    // about 1e-12 and not zero.
    CHECK(subject::mean(std::vector<double>{-1.0, 1.0}) == doctest::Approx(0.0).epsilon(1e-12));
}

TEST_CASE("mean_of_nothing")
{
    CHECK_THROWS_AS(subject::mean(std::vector<int>{}), std::domain_error);
    CHECK_THROWS_AS(subject::mean(std::vector<double>{}), std::exception);
}

// Instantiates the body once per type in the list, with T naming the type; each instance is a test
// case of its own.
TEST_CASE_TEMPLATE("mean_of_three", T, int, long, double)
{
    std::vector<T> const values{T(1), T(2), T(3)};
    CHECK(subject::mean(values) == T(2));
}

TEST_CASE_TEMPLATE("mean_of_one", T, int, float, double)
{
    CHECK(subject::mean(std::vector<T>{T(5)}) == T(5));
}

TEST_CASE("comparisons")
{
    int const a = 3, b = 4;
    CHECK(a < b);
    CHECK(a != b);
    // The macro splits the expression at ==, so a failure shows the computed left side, 4 when all
    // is well, beside b.
    CHECK(a + 1 == b);
    CHECK(b >= a);
}

TEST_CASE("context_loop")
{
    for (int i = 0; i < 5; ++i) {
        INFO("i = " << i);
        CHECK(subject::parse_int(std::to_string(i)) == i);
    }
}

// Common starting point of the three fixture cases: two items, newest 2, and room for one more.
// The constructor runs anew for each case, so none depends on the order in which they run.
struct stack_fixture {
    stack_fixture() : s(3)
    {
        s.push(1);
        s.push(2);
    }
    bounded_stack<int> s;
};

TEST_CASE_FIXTURE(stack_fixture, "fixture_size")
{
    CHECK(s.size() == 2u);
    CHECK_FALSE(s.empty());
}

TEST_CASE_FIXTURE(stack_fixture, "fixture_pop")
{
    CHECK(s.pop() == 2);
    CHECK(s.pop() == 1);
    // Both items are gone by now, so this pop meets an empty stack.
    CHECK_THROWS_AS(s.pop(), std::out_of_range);
}

TEST_CASE_FIXTURE(stack_fixture, "fixture_full")
{
    // Takes the last free place (2 + 1 = 3), so that the next push is the first to exceed the
    // capacity.
    s.push(3);
    CHECK_THROWS_AS(s.push(4), std::length_error);
    CHECK(s.items() == std::vector<int>{1, 2, 3});
}

TEST_CASE("stack_sections")
{
    // Both outer subcases start from a fresh stack holding only "x", since the body restarts for
    // each.
    bounded_stack<std::string> s(2);
    s.push("x");
    SUBCASE("push then pop")
    {
        s.push("y");
        CHECK(s.pop() == "y");
        CHECK(s.size() == 1u);
    }
    SUBCASE("pop to empty")
    {
        CHECK(s.pop() == "x");
        CHECK(s.empty());
        // Entered in the same pass as its parent, after the pop that emptied the stack; moved
        // outside, it would find "x" still there.
        SUBCASE("and pop again") { CHECK_THROWS_AS(s.pop(), std::out_of_range); }
    }
}

TEST_CASE_TEMPLATE("stack_of", T, int, double, std::string)
{
    bounded_stack<T> s(1);
    // T() is 0, 0.0 or an empty string; each still takes up the single place, so the second push
    // must throw.
    s.push(T());
    CHECK(s.size() == 1u);
    CHECK_THROWS_AS(s.push(T()), std::length_error);
}

TEST_CASE("capacities")
{
    for (int capacity : {1, 2, 5, 10}) {
        CAPTURE(capacity);
        // Declared inside the loop, so each capacity starts with an empty stack; outside it, items
        // would carry over to the next round.
        bounded_stack<int> s(capacity);
        for (int i = 0; i < capacity; ++i)
            s.push(i);
        CHECK(s.size() == std::size_t(capacity));
        CHECK_THROWS_AS(s.push(0), std::length_error);
    }
}

TEST_CASE("items_compared")
{
    bounded_stack<int> s(4);
    std::vector<int> const expected{4, 3};
    s.push(4);
    s.push(3);
    CHECK(s.items() == expected);
    // Reading the items a second time gives the same result, so items() must not take anything off
    // the stack.
    CHECK(s.items() == expected);
}
