// The realistic workload in Catch2: the same 40 test cases as the Varno.Test version, each
// feature written as Catch2 spells it.
#include <catch2/catch.hpp>

#include "subject.hpp"

#include <string>
#include <tuple>
#include <vector>

using subject::bounded_stack;

TEST_CASE("split_basic")
{
    std::vector<std::string> const parts = subject::split("a,b,c", ',');
    // REQUIRE ends the case on a wrong size, so the indexing below cannot run past the end.
    REQUIRE(parts.size() == 3u);
    CHECK(parts[0] == "a");
    CHECK(parts[2] == "c");
}

TEST_CASE("split_empty_fields")
{
    // Two separators bound three fields, and the empty ones at both ends count.
    std::vector<std::string> const expected{"", "x", ""};
    CHECK(subject::split(",x,", ',') == expected);
}

TEST_CASE("split_whole_vectors")
{
    CHECK(subject::split("1 2", ' ') == std::vector<std::string>{"1", "2"});
    // Empty text is expected to give one field, not none: 0 separators + 1.
    CHECK(subject::split("", ' ').size() == 1u);
}

TEST_CASE("trim_sections")
{
    // Catch2 enters the body from the top for each section, so three passes each build their own
    // padded.
    std::string const padded = "  word\t";
    SECTION("both ends") { CHECK(subject::trim(padded) == "word"); }
    SECTION("nothing to trim") { CHECK(subject::trim("word") == "word"); }
    SECTION("only blanks") { CHECK(subject::trim("   ").empty()); }
}

TEST_CASE("upper_case")
{
    CHECK(subject::upper("abc") == "ABC");
    CHECK(subject::upper("a1-b") == "A1-B");
    CHECK(subject::upper("") == "");
}

TEST_CASE("trims")
{
    // The body runs once for each of the four texts; as<std::string> makes them strings rather
    // than pointers.
    auto const text = GENERATE(as<std::string>{}, " a", "a ", " a ", "\ta");
    CHECK(subject::trim(text) == "a");
}

TEST_CASE("word_counts_map")
{
    std::map<std::string, int> const counts = subject::word_counts("to be or not to be");
    CHECK(counts.size() == 4u);
    // The map is const, so operator[] is unavailable; at() throws on a missing word, which also
    // fails the case.
    CHECK(counts.at("to") == 2);
    CHECK(counts.at("or") == 1);
    CHECK(counts.count("maybe") == 0u);
}

TEST_CASE("word_counts_sections")
{
    SECTION("empty text") { CHECK(subject::word_counts("").empty()); }
    SECTION("repeated blanks") { CHECK(subject::word_counts("a  a").at("a") == 2); }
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
    // Compares the whole what() text but not the exception's type, which the first check pins down
    // for the same input.
    CHECK_THROWS_WITH(subject::parse_int(""), "empty");
    CHECK_NOTHROW(subject::parse_int("5"));
}

TEST_CASE("parse_table")
{
    auto const row = GENERATE(table<std::string, int>({{"1", 1}, {"22", 22}, {"-3", -3}}));
    INFO("text " << std::get<0>(row));
    CHECK(subject::parse_int(std::get<0>(row)) == std::get<1>(row));
}

TEST_CASE("mean_of_doubles")
{
    CHECK(subject::mean(std::vector<double>{1.0, 2.0, 4.0}) == Approx(7.0 / 3.0).epsilon(1e-9));
    // Catch2 scales epsilon by the expected value, so around 0.0 the tolerance is 0 and the mean
    // has to be exact, as (-1.0 + 1.0) / 2 is.
    CHECK(subject::mean(std::vector<double>{-1.0, 1.0}) == Approx(0.0).epsilon(1e-12));
}

TEST_CASE("mean_of_nothing")
{
    CHECK_THROWS_AS(subject::mean(std::vector<int>{}), std::domain_error);
    CHECK_THROWS_AS(subject::mean(std::vector<double>{}), std::exception);
}

// Registers one case per listed type, which the body sees as TestType; the empty string is the tag
// list. The mean, 6 / 3 = 2, is exact in all three types.
TEMPLATE_TEST_CASE("mean_of_three", "", int, long, double)
{
    std::vector<TestType> const values{TestType(1), TestType(2), TestType(3)};
    CHECK(subject::mean(values) == TestType(2));
}

TEMPLATE_TEST_CASE("mean_of_one", "", int, float, double)
{
    CHECK(subject::mean(std::vector<TestType>{TestType(5)}) == TestType(5));
}

TEST_CASE("comparisons")
{
    int const a = 3, b = 4;
    CHECK(a < b);
    CHECK(a != b);
    CHECK(a + 1 == b);
    CHECK(b >= a);
}

TEST_CASE("context_loop")
{
    for (int i = 0; i < 5; ++i) {
        // The message lives until the end of the iteration, so a failure shows its own i and no
        // earlier one.
        INFO("i = " << i);
        CHECK(subject::parse_int(std::to_string(i)) == i);
    }
}

// Each case below derives from this struct and gets a new object, so pushes and pops in one never
// reach another. It starts with 1 and 2 in a stack of capacity 3, which leaves one free place.
struct stack_fixture {
    stack_fixture() : s(3)
    {
        s.push(1);
        s.push(2);
    }
    bounded_stack<int> s;
};

TEST_CASE_METHOD(stack_fixture, "fixture_size")
{
    CHECK(s.size() == 2u);
    CHECK_FALSE(s.empty());
}

TEST_CASE_METHOD(stack_fixture, "fixture_pop")
{
    // The order matters, as each pop changes the stack: 2, then 1, then nothing left to take.
    CHECK(s.pop() == 2);
    CHECK(s.pop() == 1);
    CHECK_THROWS_AS(s.pop(), std::out_of_range);
}

TEST_CASE_METHOD(stack_fixture, "fixture_full")
{
    s.push(3);
    CHECK_THROWS_AS(s.push(4), std::length_error);
    // The refused push must leave the contents as they were, listed from the oldest item to the
    // newest.
    CHECK(s.items() == std::vector<int>{1, 2, 3});
}

TEST_CASE("stack_sections")
{
    // Rebuilt on each of the two passes: one through the first section, one through the second and
    // the section nested in it.
    bounded_stack<std::string> s(2);
    s.push("x");
    SECTION("push then pop")
    {
        s.push("y");
        CHECK(s.pop() == "y");
        CHECK(s.size() == 1u);
    }
    SECTION("pop to empty")
    {
        CHECK(s.pop() == "x");
        CHECK(s.empty());
        // Relies on the enclosing section having emptied the stack earlier in the same pass.
        SECTION("and pop again") { CHECK_THROWS_AS(s.pop(), std::out_of_range); }
    }
}

TEMPLATE_TEST_CASE("stack_of", "", int, double, std::string)
{
    bounded_stack<TestType> s(1);
    s.push(TestType());
    CHECK(s.size() == 1u);
    CHECK_THROWS_AS(s.push(TestType()), std::length_error);
}

TEST_CASE("capacities")
{
    // Four passes, one per capacity. With 2, the loop pushes 0 and 1, and the push after it must
    // throw.
    int const capacity = GENERATE(1, 2, 5, 10);
    bounded_stack<int> s(capacity);
    for (int i = 0; i < capacity; ++i)
        s.push(i);
    CHECK(s.size() == std::size_t(capacity));
    CHECK_THROWS_AS(s.push(0), std::length_error);
}

TEST_CASE("items_compared")
{
    bounded_stack<int> s(4);
    // Push order, not sorted and not pop order; the two unused places of the four must not appear.
    std::vector<int> const expected{4, 3};
    s.push(4);
    s.push(3);
    CHECK(s.items() == expected);
    CHECK(s.items() == expected);
}
