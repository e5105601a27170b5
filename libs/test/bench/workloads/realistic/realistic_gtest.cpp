// The realistic workload in GoogleTest: the same 40 test cases as the Varno.Test version, each
// feature written as GoogleTest spells it (sections as separate tests or scoped blocks, data as
// value-parameterised tests, types as typed tests).
#include <gtest/gtest.h>

#include "subject.hpp"

#include <string>
#include <tuple>
#include <vector>

using subject::bounded_stack;

TEST(strings, split_basic)
{
    std::vector<std::string> const parts = subject::split("a,b,c", ',');
    // ASSERT_EQ returns from the test on a mismatch, which keeps parts[0] and parts[2] from being
    // read in a shorter vector.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "a");
    EXPECT_EQ(parts[2], "c");
}

TEST(strings, split_empty_fields)
{
    std::vector<std::string> const expected{"", "x", ""};
    EXPECT_EQ(subject::split(",x,", ','), expected);
}

TEST(strings, split_whole_vectors)
{
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as one
    // between macro arguments.
    EXPECT_EQ(subject::split("1 2", ' '), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(subject::split("", ' ').size(), 1u);
}

TEST(strings, trim_sections)
{
    std::string const padded = "  word\t";
    {
        // The trace is attached to failures until its block closes, so each block names only its
        // own check. All three blocks run in one pass over the same test.
        SCOPED_TRACE("both ends");
        EXPECT_EQ(subject::trim(padded), "word");
    }
    {
        SCOPED_TRACE("nothing to trim");
        EXPECT_EQ(subject::trim("word"), "word");
    }
    {
        SCOPED_TRACE("only blanks");
        EXPECT_TRUE(subject::trim("   ").empty());
    }
}

TEST(strings, upper_case)
{
    EXPECT_EQ(subject::upper("abc"), "ABC");
    EXPECT_EQ(subject::upper("a1-b"), "A1-B");
    EXPECT_TRUE(subject::upper("") == "");
}

// Carries one text per test instance; the body reads it through GetParam().
class trims : public ::testing::TestWithParam<char const*> {};
TEST_P(trims, to_a) { EXPECT_EQ(subject::trim(GetParam()), "a"); }
// Creates the instances: four tests, one per text. TEST_P alone only defines the body and would
// run nothing.
INSTANTIATE_TEST_SUITE_P(strings, trims, ::testing::Values(" a", "a ", " a ", "\ta"));

TEST(strings, word_counts_map)
{
    std::map<std::string, int> const counts = subject::word_counts("to be or not to be");
    EXPECT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts.at("to"), 2);
    EXPECT_EQ(counts.at("or"), 1);
    // count() is used for the absent word because at() would throw.
    EXPECT_EQ(counts.count("maybe"), 0u);
}

TEST(strings, word_counts_sections)
{
    {
        SCOPED_TRACE("empty text");
        EXPECT_TRUE(subject::word_counts("").empty());
    }
    {
        SCOPED_TRACE("repeated blanks");
        EXPECT_EQ(subject::word_counts("a  a").at("a"), 2);
    }
}

TEST(numbers, parse_valid)
{
    EXPECT_EQ(subject::parse_int("42"), 42);
    EXPECT_EQ(subject::parse_int("-7"), -7);
    EXPECT_EQ(subject::parse_int("0"), 0);
}

TEST(numbers, parse_invalid)
{
    EXPECT_THROW(subject::parse_int(""), std::invalid_argument);
    EXPECT_THROW(subject::parse_int("12x"), std::invalid_argument);
    // EXPECT_THROW checks the type but not the message, so the message is read by hand.
    // ADD_FAILURE catches the path where nothing is thrown, which would otherwise pass silently.
    try {
        subject::parse_int("");
        ADD_FAILURE() << "no exception";
    } catch (std::invalid_argument const& e) {
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(e.what(), "empty");
    }
    EXPECT_NO_THROW(subject::parse_int("5"));
}

// Each parameter is a whole row, the text and the number expected from it, so the two cannot get
// out of step.
class parse_table : public ::testing::TestWithParam<std::tuple<std::string, int>> {};
TEST_P(parse_table, row)
{
    auto const& [text, value] = GetParam();
    SCOPED_TRACE("text " + text);
    EXPECT_EQ(subject::parse_int(text), value);
}
// Three rows, three tests. The strings are spelt out so that each tuple has exactly the fixture's
// parameter type.
INSTANTIATE_TEST_SUITE_P(numbers, parse_table,
                         ::testing::Values(std::make_tuple(std::string("1"), 1), std::make_tuple(std::string("22"), 22),
                                           std::make_tuple(std::string("-3"), -3)));

TEST(numbers, mean_of_doubles)
{
    // The bound is an absolute distance, not scaled by the expected value: the mean may lie 1e-9
    // either side of 7 / 3.
    EXPECT_NEAR(subject::mean(std::vector<double>{1.0, 2.0, 4.0}), 7.0 / 3.0, 1e-9);
    EXPECT_NEAR(subject::mean(std::vector<double>{-1.0, 1.0}), 0.0, 1e-12);
}

TEST(numbers, mean_of_nothing)
{
    EXPECT_THROW(subject::mean(std::vector<int>{}), std::domain_error);
    EXPECT_THROW(subject::mean(std::vector<double>{}), std::exception);
}

// The fixture holds no data; it exists as a template so that each type in the list gets its own
// test class.
template <class T>
class mean_of_three : public ::testing::Test {};
using mean_three_types = ::testing::Types<int, long, double>;
// Has to come before the TYPED_TEST that uses it. The list goes through an alias because its
// commas would split the macro's arguments.
TYPED_TEST_SUITE(mean_of_three, mean_three_types);
TYPED_TEST(mean_of_three, is_middle)
{
    std::vector<TypeParam> const values{TypeParam(1), TypeParam(2), TypeParam(3)};
    EXPECT_EQ(subject::mean(values), TypeParam(2));
}

template <class T>
class mean_of_one : public ::testing::Test {};
using mean_one_types = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(mean_of_one, mean_one_types);
// Exact equality holds even for float, as 5 / 1 needs no rounding.
TYPED_TEST(mean_of_one, is_itself) { EXPECT_TRUE(subject::mean(std::vector<TypeParam>{TypeParam(5)}) == TypeParam(5)); }

TEST(numbers, comparisons)
{
    int const a = 3, b = 4;
    // The comparison macros print both operands on failure, which EXPECT_TRUE(a < b) would not.
    EXPECT_LT(a, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a + 1, b);
    EXPECT_GE(b, a);
}

TEST(numbers, context_loop)
{
    for (int i = 0; i < 5; ++i) {
        // Declared inside the loop body, so the trace of one round is gone before the next begins.
        SCOPED_TRACE("i = " + std::to_string(i));
        EXPECT_EQ(subject::parse_int(std::to_string(i)), i);
    }
}

// GoogleTest builds a new object for each TEST_F, so every test starts with 1 and 2 in a stack of
// three places. The members are protected because each test body belongs to a derived class and
// uses s directly.
class stack_fixture : public ::testing::Test {
protected:
    stack_fixture() : s(3)
    {
        s.push(1);
        s.push(2);
    }
    bounded_stack<int> s;
};

TEST_F(stack_fixture, fixture_size)
{
    EXPECT_EQ(s.size(), 2u);
    EXPECT_FALSE(s.empty());
}

TEST_F(stack_fixture, fixture_pop)
{
    EXPECT_EQ(s.pop(), 2);
    EXPECT_EQ(s.pop(), 1);
    // The third pop finds the stack empty, as the two before it took both items of the fixture.
    EXPECT_THROW(s.pop(), std::out_of_range);
}

TEST_F(stack_fixture, fixture_full)
{
    s.push(3);
    EXPECT_THROW(s.push(4), std::length_error);
    // The rejected 4 must leave no trace: the contents stay at the three accepted items, oldest
    // first.
    EXPECT_EQ(s.items(), (std::vector<int>{1, 2, 3}));
}

// Each path through the stack is a test of its own and repeats the set-up, since GoogleTest does
// not rerun a body for sections.
TEST(stack, stack_sections_push_then_pop)
{
    bounded_stack<std::string> s(2);
    s.push("x");
    s.push("y");
    EXPECT_EQ(s.pop(), "y");
    EXPECT_EQ(s.size(), 1u);
}

TEST(stack, stack_sections_pop_to_empty)
{
    bounded_stack<std::string> s(2);
    s.push("x");
    EXPECT_EQ(s.pop(), "x");
    EXPECT_TRUE(s.empty());
    // Depends on the pop above having removed the only item.
    EXPECT_THROW(s.pop(), std::out_of_range);
}

template <class T>
class stack_of : public ::testing::Test {};
using stack_types = ::testing::Types<int, double, std::string>;
TYPED_TEST_SUITE(stack_of, stack_types);
// With one place, the default value of the type fills the stack, so the second push must be
// refused whatever the type.
TYPED_TEST(stack_of, holds_one)
{
    bounded_stack<TypeParam> s(1);
    s.push(TypeParam());
    EXPECT_EQ(s.size(), 1u);
    EXPECT_THROW(s.push(TypeParam()), std::length_error);
}

class capacities : public ::testing::TestWithParam<int> {};
TEST_P(capacities, fill)
{
    int const capacity = GetParam();
    bounded_stack<int> s(capacity);
    // Fills the stack exactly: for 5 it pushes 0 to 4, and the push after the size check is the
    // sixth.
    for (int i = 0; i < capacity; ++i)
        s.push(i);
    EXPECT_EQ(s.size(), std::size_t(capacity));
    EXPECT_THROW(s.push(0), std::length_error);
}
// One test per capacity, so a failure at 5 is reported apart from the others.
INSTANTIATE_TEST_SUITE_P(stack, capacities, ::testing::Values(1, 2, 5, 10));

TEST(stack, items_compared)
{
    bounded_stack<int> s(4);
    std::vector<int> const expected{4, 3};
    s.push(4);
    s.push(3);
    EXPECT_EQ(s.items(), expected);
    // Same comparison as a plain condition: a failure here reports only that it was false, while
    // EXPECT_EQ above prints both vectors.
    EXPECT_TRUE(s.items() == expected);
}
