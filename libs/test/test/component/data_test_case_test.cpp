// Component tests of the datasets that data-driven test cases take: zip pairs the i-th elements of
// ranges of any iterators (a list walked once, not from its start for every sample), as many as
// the shortest range has; cross makes every combination, the last range varying fastest.
#include <varno/test/data_test_case.hpp>

#include <gtest/gtest.h>

#include <forward_list>
#include <list>
#include <string>
#include <tuple>
#include <vector>

namespace {

using varno::data::cross;
using varno::data::zip;

TEST(ZipTest, PairsTheElementsInOrderAsLongAsTheShortestRange)
{
    std::list<int> const numbers{1, 2, 3, 4};
    std::vector<std::string> const words{"one", "two", "three"};
    std::vector<std::tuple<int, std::string>> const expected{{1, "one"}, {2, "two"}, {3, "three"}};
    EXPECT_EQ(zip(numbers, words), expected);
    EXPECT_EQ(zip(words, numbers).size(), 3u);
}

TEST(ZipTest, TakesRangesOfForwardIterators)
{
    std::forward_list<char> const letters{'a', 'b'};
    int const numbers[] = {7, 8, 9};
    std::vector<std::tuple<char, int>> const expected{{'a', 7}, {'b', 8}};
    EXPECT_EQ(zip(letters, numbers), expected);
}

TEST(ZipTest, AnEmptyRangeGivesNoSample)
{
    std::vector<int> const none;
    std::list<int> const some{1, 2};
    EXPECT_TRUE(zip(some, none).empty());
    EXPECT_TRUE(zip(none).empty());
}

TEST(CrossTest, EveryCombinationWithTheLastRangeFastest)
{
    std::list<int> const numbers{1, 2};
    std::vector<char> const letters{'a', 'b', 'c'};
    std::vector<std::tuple<int, char>> const expected{{1, 'a'}, {1, 'b'}, {1, 'c'},
                                                      {2, 'a'}, {2, 'b'}, {2, 'c'}};
    EXPECT_EQ(cross(numbers, letters), expected);
}

} // namespace
