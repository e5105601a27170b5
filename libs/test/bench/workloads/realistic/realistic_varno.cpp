// The realistic workload in Varno.Test: 40 test cases of the kinds a real test file holds
// (plain checks, sections, data-driven and typed cases, exceptions, containers and strings
// compared, context, a fixture), timed as a compile. The same cases are written in every
// framework's version.
#include <varno/test/data_test_case.hpp>
#include <varno/test/test_case_template.hpp>
#include <varno/test/unit_test.hpp>

#include "subject.hpp"

#include <string>
#include <vector>

using subject::bounded_stack;

// Exercises the helpers of subject.hpp in three suites: text functions, number functions and the
// bounded stack. Apart from comparisons, which works on two local ints, the cases call the subject
// directly and compare its results with literal values or the exception type it throws. No case
// relies on data left by another: it builds its own or gets it from stack_fixture. The last suite
// takes a stack to both of its limits, the push refused when full and the pop refused when empty.
VARNO_AUTO_TEST_SUITE(strings)

VARNO_AUTO_TEST_CASE(split_basic)
{
    std::vector<std::string> const parts = subject::split("a,b,c", ',');
    // Checked before the indexing below, since parts[2] exists only if there are three parts.
    VARNO_REQUIRE_EQUAL(parts.size(), 3u);
    VARNO_CHECK_EQUAL(parts[0], "a");
    VARNO_CHECK_EQUAL(parts[2], "c");
}

VARNO_AUTO_TEST_CASE(split_empty_fields)
{
    std::vector<std::string> const expected{"", "x", ""};
    std::vector<std::string> const parts = subject::split(",x,", ',');
    VARNO_CHECK_EQUAL_COLLECTIONS(parts.begin(), parts.end(), expected.begin(), expected.end());
}

VARNO_AUTO_TEST_CASE(split_whole_vectors)
{
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument,
    // as braces do not shield it from the preprocessor.
    VARNO_CHECK(subject::split("1 2", ' ') == (std::vector<std::string>{"1", "2"}));
    VARNO_CHECK(subject::split("", ' ').size() == 1u);
}

VARNO_AUTO_TEST_CASE(trim_sections)
{
    std::string const padded = "  word\t";
    VARNO_SECTION("both ends") { VARNO_CHECK_EQUAL(subject::trim(padded), "word"); }
    VARNO_SECTION("nothing to trim") { VARNO_CHECK_EQUAL(subject::trim("word"), "word"); }
    // With no character to keep, trim takes its early return instead of computing a substring.
    VARNO_SECTION("only blanks") { VARNO_CHECK(subject::trim("   ").empty()); }
}

VARNO_AUTO_TEST_CASE(upper_case)
{
    VARNO_CHECK_EQUAL(subject::upper("abc"), "ABC");
    VARNO_CHECK_EQUAL(subject::upper("a1-b"), "A1-B");
    VARNO_CHECK(subject::upper("") == "");
}

VARNO_DATA_TEST_CASE(trims, text, {" a", "a ", " a ", "\ta"}) { VARNO_CHECK_EQUAL(subject::trim(text), "a"); }

VARNO_AUTO_TEST_CASE(word_counts_map)
{
    std::map<std::string, int> const counts = subject::word_counts("to be or not to be");
    VARNO_CHECK_EQUAL(counts.size(), 4u);
    VARNO_CHECK_EQUAL(counts.at("to"), 2);
    VARNO_CHECK_EQUAL(counts.at("or"), 1);
    // Uses count because at() would throw for a missing key and operator[] does not compile on a
    // const map.
    VARNO_CHECK(counts.count("maybe") == 0u);
}

VARNO_AUTO_TEST_CASE(word_counts_sections)
{
    VARNO_SECTION("empty text") { VARNO_CHECK(subject::word_counts("").empty()); }
    // The text splits into "a", "" and "a"; the empty part is skipped, which leaves a count of 2.
    VARNO_SECTION("repeated blanks") { VARNO_CHECK_EQUAL(subject::word_counts("a  a").at("a"), 2); }
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(numbers)

VARNO_AUTO_TEST_CASE(parse_valid)
{
    VARNO_CHECK_EQUAL(subject::parse_int("42"), 42);
    VARNO_CHECK_EQUAL(subject::parse_int("-7"), -7);
    VARNO_CHECK(subject::parse_int("0") == 0);
}

VARNO_AUTO_TEST_CASE(parse_invalid)
{
    VARNO_CHECK_THROW(subject::parse_int(""), std::invalid_argument);
    VARNO_CHECK_THROW(subject::parse_int("12x"), std::invalid_argument);
    // Ties the case to the text that parse_int throws for empty input, so rewording it there
    // affects this check.
    VARNO_CHECK_THROW_MESSAGE(subject::parse_int(""), std::invalid_argument, "empty");
    VARNO_CHECK_NO_THROW(subject::parse_int("5"));
}

VARNO_DATA_TEST_CASE(parse_table, row, varno::data::zip(std::vector<std::string>{"1", "22", "-3"}, std::vector<int>{1, 22, -3}))
{
    // Not a structured binding: the context scope's lambda may not capture one in C++17 (clang
    // refuses it).
    std::string const& text = std::get<0>(row);
    VARNO_TEST_INFO("text " << text);
    VARNO_CHECK_EQUAL(subject::parse_int(text), std::get<1>(row));
}

VARNO_AUTO_TEST_CASE(mean_of_doubles)
{
    VARNO_CHECK_CLOSE(subject::mean(std::vector<double>{1.0, 2.0, 4.0}), 7.0 / 3.0, 1e-9);
    // The expected mean is zero, so the check bounds its absolute size; a relative tolerance
    // around zero would allow nothing.
    VARNO_CHECK_SMALL(subject::mean(std::vector<double>{-1.0, 1.0}), 1e-12);
}

VARNO_AUTO_TEST_CASE(mean_of_nothing)
{
    VARNO_CHECK_THROW(subject::mean(std::vector<int>{}), std::domain_error);
    // std::domain_error derives from std::exception, so the base class is a valid expectation
    // here.
    VARNO_CHECK_THROW(subject::mean(std::vector<double>{}), std::exception);
}

VARNO_AUTO_TEST_CASE_TEMPLATE(mean_of_three, T, int, long, double)
{
    // The sum is 6 and the count 3, so the mean is exactly 2 even in integer division.
    std::vector<T> const values{T(1), T(2), T(3)};
    VARNO_CHECK_EQUAL(subject::mean(values), T(2));
}

VARNO_AUTO_TEST_CASE_TEMPLATE(mean_of_one, T, int, float, double)
{
    VARNO_CHECK(subject::mean(std::vector<T>{T(5)}) == T(5));
}

VARNO_AUTO_TEST_CASE(comparisons)
{
    int const a = 3, b = 4;
    VARNO_CHECK_LT(a, b);
    VARNO_CHECK_NE(a, b);
    VARNO_CHECK(a + 1 == b);
    VARNO_CHECK_GE(b, a);
}

VARNO_AUTO_TEST_CASE(context_loop)
{
    for (int i = 0; i < 5; ++i) {
        VARNO_TEST_INFO("i = " << i);
        VARNO_CHECK(subject::parse_int(std::to_string(i)) == i);
    }
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(stack)

struct stack_fixture {
    // Capacity 3 with two items leaves exactly one free place, which fixture_full depends on.
    stack_fixture() : s(3)
    {
        s.push(1);
        s.push(2);
    }
    bounded_stack<int> s;
};

VARNO_FIXTURE_TEST_CASE(fixture_size, stack_fixture)
{
    VARNO_CHECK_EQUAL(s.size(), 2u);
    VARNO_CHECK(!s.empty());
}

VARNO_FIXTURE_TEST_CASE(fixture_pop, stack_fixture)
{
    VARNO_CHECK_EQUAL(s.pop(), 2);
    VARNO_CHECK_EQUAL(s.pop(), 1);
    VARNO_CHECK_THROW(s.pop(), std::out_of_range);
}

VARNO_FIXTURE_TEST_CASE(fixture_full, stack_fixture)
{
    s.push(3);
    VARNO_CHECK_THROW(s.push(4), std::length_error);
    // Also shows that the refused push of 4 left the contents unchanged, in push order from bottom
    // to top.
    VARNO_CHECK(s.items() == (std::vector<int>{1, 2, 3}));
}

VARNO_AUTO_TEST_CASE(stack_sections)
{
    bounded_stack<std::string> s(2);
    s.push("x");
    VARNO_SECTION("push then pop")
    {
        s.push("y");
        VARNO_CHECK_EQUAL(s.pop(), "y");
        // The section ends with only "x" on the stack, the same state it started from.
        VARNO_CHECK_EQUAL(s.size(), 1u);
    }
    VARNO_SECTION("pop to empty")
    {
        VARNO_CHECK_EQUAL(s.pop(), "x");
        VARNO_CHECK(s.empty());
        VARNO_SECTION("and pop again") { VARNO_CHECK_THROW(s.pop(), std::out_of_range); }
    }
}

VARNO_AUTO_TEST_CASE_TEMPLATE(stack_of, T, int, double, std::string)
{
    bounded_stack<T> s(1);
    s.push(T());
    VARNO_CHECK_EQUAL(s.size(), 1u);
    VARNO_CHECK_THROW(s.push(T()), std::length_error);
}

VARNO_DATA_TEST_CASE(capacities, capacity, {1, 2, 5, 10})
{
    bounded_stack<int> s(capacity);
    for (int i = 0; i < capacity; ++i)
        s.push(i);
    // The cast gives both operands an unsigned type, avoiding a signed and unsigned comparison.
    VARNO_CHECK_EQUAL(s.size(), std::size_t(capacity));
    VARNO_CHECK_THROW(s.push(0), std::length_error);
}

VARNO_AUTO_TEST_CASE(items_compared)
{
    bounded_stack<int> s(4);
    std::vector<int> const expected{4, 3};
    s.push(4);
    s.push(3);
    // Both iterators come from the same vector only because items() returns a reference; with a
    // copy, begin and end would belong to different vectors.
    VARNO_CHECK_EQUAL_COLLECTIONS(s.items().begin(), s.items().end(), expected.begin(), expected.end());
    VARNO_CHECK(s.items() == expected);
}

VARNO_AUTO_TEST_SUITE_END()
