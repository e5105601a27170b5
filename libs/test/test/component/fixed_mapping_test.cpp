// Component tests of the fixed mapping: exact and case-insensitive lookups, misses yielding the
// one invalid value, tables without pairs, and independence from the order of the pairs.
#include <varno/test/utils/basic_cstring/compare.hpp>
#include <varno/test/utils/fixed_mapping.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

namespace {

using varno::unit_test::case_ins_less;
using varno::unit_test::const_string;
using varno::unit_test::fixed_mapping;

using exact_table = fixed_mapping<const_string, int, std::less<const_string>>;
using folding_table = fixed_mapping<const_string, int, case_ins_less<char const>>;

// One key with the result each table must give for it, so a single row checks both comparisons
// side by side.
struct lookup_row {
    char const* key;
    int exact;   // the value found by the exact table
    int folding; // the value found by the case-insensitive table
};

// Differs from the values stored in the tables of this file that use it, which run from 0 to 8, so
// a miss cannot pass for a hit.
int const INVALID = -1;

// Both tables hold: "XML" 1, "detailed" 2, "a" 3, "" is absent, "ab" 4, "abc" 5.
lookup_row const s_lookup_rows[] = {
    {"XML", 1, 1},
    {"xml", INVALID, 1},
    {"Xml", INVALID, 1},
    {"detailed", 2, 2},
    {"DETAILED", INVALID, 2},
    {"detaile", INVALID, INVALID},   // one character short
    {"detailedx", INVALID, INVALID}, // one character long
    {"XM", INVALID, INVALID},
    {"a", 3, 3},
    {"A", INVALID, 3},
    {"ab", 4, 4},
    {"abc", 5, 5},
    {"abcd", INVALID, INVALID},
    {"", INVALID, INVALID},
    {"zzz", INVALID, INVALID},
};

TEST(FixedMapping, LooksUpExactlyOrWithCaseFolded)
{
    // The arguments alternate key and value, and the unpaired last one is what a miss returns.
    exact_table const exact("XML", 1, "detailed", 2, "a", 3, "ab", 4, "abc", 5, INVALID);
    folding_table const folding("XML", 1, "detailed", 2, "a", 3, "ab", 4, "abc", 5, INVALID);
    for (lookup_row const& r : s_lookup_rows) {
        EXPECT_EQ(r.exact, exact[r.key]) << "key \"" << r.key << '"';
        EXPECT_EQ(r.folding, folding[r.key]) << "key \"" << r.key << '"';
    }
}

TEST(FixedMapping, EveryMissReturnsTheSameInvalidValueObject)
{
    // With no third template argument the default comparison applies. It tells case apart, which
    // is why "ONE" misses below although "one" is stored.
    fixed_mapping<const_string, std::string> const table("one", "1", "two", "2", "none");
    std::string const& miss1 = table["three"];
    std::string const& miss2 = table[""];
    std::string const& miss3 = table["ONE"];
    EXPECT_EQ("none", miss1);
    // Comparing addresses shows that misses refer to one object held by the table, not to equal
    // copies or temporaries.
    EXPECT_EQ(&miss1, &miss2);
    EXPECT_EQ(&miss1, &miss3);
    // A hit is a reference into the table, stable across lookups.
    EXPECT_EQ(&table["two"], &table["two"]);
    EXPECT_EQ("2", table["two"]);
}

TEST(FixedMapping, TableWithoutPairsYieldsTheInvalidValueForEveryKey)
{
    // A lone argument is the invalid value, not a key, so even the empty key has to miss.
    folding_table const empty(INVALID);
    for (char const* key : {"", "a", "XML"})
        EXPECT_EQ(INVALID, empty[key]) << key;
}

TEST(FixedMapping, EmptyKeyIsFoundWhenStored)
{
    exact_table const table("", 7, "x", 8, INVALID);
    EXPECT_EQ(7, table[""]);
    // A default-constructed string and the literal "" must compare equal as keys, so both find the
    // 7.
    EXPECT_EQ(7, table[const_string()]);
    EXPECT_EQ(8, table["x"]);
}

TEST(FixedMapping, OrderOfThePairsDoesNotMatter)
{
    std::array<std::pair<char const*, int>, 5> pairs{
        {{"confirm", 0}, {"short", 1}, {"detailed", 2}, {"no", 3}, {"z", 4}}};
    // next_permutation stops after the last ordering, so starting from the sorted one visits all
    // 5! = 120. The pairs are ordered by pointer rather than by text, which serves as well because
    // both calls use the same ordering.
    std::sort(pairs.begin(), pairs.end());
    do {
        // The table is built anew for each permutation, so its constructor meets the keys in every
        // order.
        folding_table const table(pairs[0].first, pairs[0].second, pairs[1].first, pairs[1].second,
                                  pairs[2].first, pairs[2].second, pairs[3].first, pairs[3].second,
                                  pairs[4].first, pairs[4].second, INVALID);
        EXPECT_EQ(0, table["CONFIRM"]);
        EXPECT_EQ(1, table["short"]);
        EXPECT_EQ(2, table["Detailed"]);
        EXPECT_EQ(3, table["nO"]);
        EXPECT_EQ(4, table["Z"]);
        EXPECT_EQ(INVALID, table["long"]);
    } while (std::next_permutation(pairs.begin(), pairs.end()));
}

TEST(FixedMapping, CharacterKeysWithPointerValues)
{
    // The shape of the XML entity table.
    fixed_mapping<char, char const*> const entities('<', "lt", '>', "gt", '&', "amp", '\'', "apos", '"',
                                                    "quot", static_cast<char const*>(nullptr));
    EXPECT_STREQ("lt", entities['<']);
    EXPECT_STREQ("quot", entities['"']);
    EXPECT_STREQ("apos", entities['\'']);
    // A character without an entity gives the null pointer passed as the last argument, which a
    // caller can test for.
    EXPECT_EQ(nullptr, entities['a']);
}

TEST(FixedMapping, FifteenPairsAndCopies)
{
    // Fifteen pairs and the invalid value make 31 arguments. The stored values run from 10 to 150,
    // so the 0 for a miss stays distinct.
    fixed_mapping<int, int> const table(1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60, 7, 70, 8, 80, 9, 90, 10,
                                        100, 11, 110, 12, 120, 13, 130, 14, 140, 15, 150, 0);
    fixed_mapping<int, int> const copy(table);
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(k * 10, table[k]);
        EXPECT_EQ(k * 10, copy[k]);
    }
    // The keys just outside both ends of the stored range, 16 and 0, must miss in the copy, which
    // shows that the invalid value was copied too.
    EXPECT_EQ(0, copy[16]);
    EXPECT_EQ(0, copy[0]);
}

} // namespace
