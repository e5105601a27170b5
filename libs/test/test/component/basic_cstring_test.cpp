// Component tests of the constant string view: construction, trimming, equality, the length-first
// orders (exact and case-insensitive), the character traits and stream output.
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/basic_cstring/compare.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

namespace {

using varno::unit_test::case_ins_less;
using varno::unit_test::const_string;
using traits = varno::unit_test::ut_detail::bcs_char_traits<char const>;
using case_ins = varno::unit_test::ut_detail::case_ins<char const>;

// Views of literals at namespace scope are constant-initialised.
constexpr const_string s_literal_view = "constant";
// "constant" has eight characters, so the terminator is not part of the size. The check also fails
// the build if the constructor or size() stops being usable in a constant expression.
static_assert(s_literal_view.size() == 8, "a view of a literal is ready at compile time");

TEST(BasicCstringConstruction, DefaultAndNullViewsShareTheReadableNullCharacter)
{
    // The cast makes the second argument a character pointer, so it takes the same route as a
    // pointer to text would. Both views must hold the address of null_str() instead of null,
    // because begin()[0] is read below although the size is 0.
    const_string const views[] = {const_string(), const_string(static_cast<char const*>(nullptr))};
    for (const_string const& v : views) {
        EXPECT_TRUE(v.is_empty());
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(0u, v.size());
        EXPECT_EQ(const_string::null_str(), v.begin());
        EXPECT_EQ(const_string::null_str(), v.end());
        EXPECT_EQ('\0', v.begin()[0]);
        EXPECT_EQ('\0', v[0]);
    }
}

TEST(BasicCstringConstruction, EmptyLiteralPointsAtTheLiteralAndEqualsTheDefaultView)
{
    // A named array gives the test one address to compare with; two spellings of the same literal
    // need not share storage.
    static char const empty_literal[] = "";
    const_string const v(empty_literal);
    EXPECT_TRUE(v.is_empty());
    EXPECT_EQ(empty_literal, v.begin());
    // Only a null pointer is replaced by null_str(). An empty text keeps its own address, so
    // emptiness has to be tested by size and not by comparing begin().
    EXPECT_NE(const_string::null_str(), v.begin());
    EXPECT_TRUE(v == const_string());
}

TEST(BasicCstringConstruction, PointerAndLengthAndStdStringAndAssignment)
{
    static char const text[] = "abcdef";
    // The view covers text[1] up to but not including text[4], which is 'e' and not a terminator.
    // Its content must therefore be copied with the size, as below, and never read as a C string.
    const_string const part(text + 1, 3);
    EXPECT_EQ(text + 1, part.begin());
    EXPECT_EQ(text + 4, part.end());
    EXPECT_EQ(std::string("bcd"), std::string(part.begin(), part.size()));

    // A plain 0 is also a null pointer constant, so std::size_t(0) fixes the argument as a length.
    // This constructor keeps the null pointer, unlike the one-argument form, so begin() of such a
    // view must not be read.
    const_string const no_text(static_cast<char const*>(nullptr), std::size_t(0));
    EXPECT_TRUE(no_text.is_empty());
    EXPECT_EQ(nullptr, no_text.begin());

    std::string const owner = "owned";
    const_string const of_owner(owner);
    // The view borrows the string's own buffer, so the string has to outlive it and stay
    // unmodified while the view is in use.
    EXPECT_EQ(owner.c_str(), of_owner.begin());
    EXPECT_EQ(owner.size(), of_owner.size());

    const_string assigned(text);
    // Assigning a null pointer makes the same substitution as constructing from one.
    assigned = static_cast<char const*>(nullptr);
    EXPECT_EQ(const_string::null_str(), assigned.begin());
    EXPECT_TRUE(assigned.is_empty());
    assigned = "xy";
    EXPECT_TRUE(assigned == "xy");
    assigned = part;
    EXPECT_EQ(part.begin(), assigned.begin());
    EXPECT_EQ(part.end(), assigned.end());
}

TEST(BasicCstringTrim, TrimLeftAndClearStayWithinTheRange)
{
    static char const text[] = "abc";
    struct row {
        std::size_t n;
        std::ptrdiff_t begin_offset;
        std::size_t size;
    };
    // A count past the end stops at the end: n = 4 on three characters gives offset 3 and size 0,
    // the same as n = 3.
    row const rows[] = {{0, 0, 3}, {1, 1, 2}, {2, 2, 1}, {3, 3, 0}, {4, 3, 0}, {1000, 3, 0}};
    for (row const& r : rows) {
        const_string v(text);
        const_string& self = v.trim_left(r.n);
        EXPECT_EQ(&v, &self) << "n = " << r.n;
        EXPECT_EQ(text + r.begin_offset, v.begin()) << "n = " << r.n;
        EXPECT_EQ(text + 3, v.end()) << "n = " << r.n;
        EXPECT_EQ(r.size, v.size()) << "n = " << r.n;
    }

    const_string cleared(text);
    EXPECT_EQ(&cleared, &cleared.clear());
    EXPECT_TRUE(cleared.is_empty());
    // Clearing moves begin() up to end() and does not switch to null_str(), so the view still
    // points into the text.
    EXPECT_EQ(text + 3, cleared.begin());
    EXPECT_EQ(text + 3, cleared.end());
}

TEST(BasicCstringEquality, ComparesContentNotPosition)
{
    // Separate arrays give equal content at different addresses, so a comparison of pointers would
    // fail here.
    static char const a1[] = "abc";
    static char const a2[] = "abc";
    static char const longer[] = "abcd";
    EXPECT_TRUE(const_string(a1) == const_string(a2));
    EXPECT_FALSE(const_string(a1) != const_string(a2));
    EXPECT_FALSE(const_string(a1) == const_string(longer));
    // The character after this view is 'd', not a terminator, so equality has to stop at the size.
    EXPECT_TRUE(const_string(longer, 3) == const_string(a1));
    EXPECT_FALSE(const_string("abc") == const_string("abC"));

    // Two empty views are equal wherever they point.
    EXPECT_TRUE(const_string(a1 + 3) == const_string());
    // longer + 4 is the address of the terminator, which makes the right side empty as well.
    EXPECT_TRUE(const_string(a1, std::size_t(0)) == const_string(longer + 4));

    EXPECT_TRUE(const_string("abc") == "abc");
    EXPECT_TRUE("abc" == const_string("abc"));
    EXPECT_TRUE(const_string("abc") != "ab");
    EXPECT_TRUE(const_string("abc") == std::string("abc"));
    EXPECT_TRUE(std::string("abc") == const_string("abc"));
    EXPECT_TRUE(std::string("abd") != const_string("abc"));
}

TEST(BasicCstringEquality, NullPointerEqualsExactlyTheEmptyViews)
{
    static char const text[] = "x";
    char const* const null = nullptr;
    EXPECT_TRUE(const_string() == null);
    EXPECT_TRUE(const_string(text + 1) == null);
    // trim_left returns a reference to the temporary, which lives until the end of this full
    // expression, so comparing it here is valid.
    EXPECT_TRUE(const_string(text).trim_left(1) == null);
    EXPECT_FALSE(const_string(text) == null);
    EXPECT_TRUE(const_string(text) != null);
}

TEST(BasicCstringHelpers, FirstCharAndAssignOp)
{
    // An empty view yields the null character, so callers need no separate test for emptiness
    // first.
    EXPECT_EQ('\0', first_char(const_string()));
    EXPECT_EQ('-', first_char(const_string("-12")));

    std::string target = "previous content";
    static char const text[] = "abcdef";
    // Two characters from offset 2 give "cd", and the longer previous content must be gone
    // entirely. The empty view below likewise empties the target instead of leaving it alone.
    assign_op(target, const_string(text + 2, 2), 0);
    EXPECT_EQ("cd", target);
    assign_op(target, const_string(), 0);
    EXPECT_EQ("", target);
}

// The two results differ where folding or signedness matters. "XML" is less than "xml" exactly, as
// 'X' is 0x58 and 'x' is 0x78, but neither is less once case is ignored. For "\x80" and "a" the
// exact order compares -128 with 97, while the case-insensitive one compares 128 with 97.
struct order_row {
    char const* x;
    char const* y;
    bool exact_less;    // x < y
    bool case_ins_less; // case_ins_less()(x, y)
};

// Length first: every shorter text orders before every longer one.
order_row const s_order_rows[] = {
    {"b", "aa", true, true},
    {"aa", "b", false, false},
    {"zz", "aaa", true, true},
    {"ab", "ac", true, true},
    {"ab", "ab", false, false},
    {"", "a", true, true},
    {"a", "", false, false},
    {"", "", false, false},
    {"xml", "XML", false, false},
    {"XML", "xml", true, false},
    {"XML", "detailed", true, true},
    {"detailed", "XML", false, false},
    {"Ab", "aC", true, true},
    {"aC", "Ab", false, false},
    // Exact order reads bytes as signed: 0x80 comes before 'a'.
    {"\x80", "a", true, false},
    {"a", "\x80", false, true},
};

TEST(BasicCstringOrder, LengthFirstExactAndCaseInsensitive)
{
    for (order_row const& r : s_order_rows) {
        const_string const x(r.x), y(r.y);
        EXPECT_EQ(r.exact_less, x < y) << '"' << r.x << "\" < \"" << r.y << '"';
        // std::less has to agree with operator<, or ordered containers keyed by views would sort
        // differently from direct comparisons.
        EXPECT_EQ(r.exact_less, std::less<const_string>()(x, y)) << r.x << ", " << r.y;
        EXPECT_EQ(r.case_ins_less, case_ins_less<char const>()(x, y)) << r.x << ", " << r.y;
    }
}

TEST(BasicCstringTraits, CompareReturnsOnlyMinusOneZeroOrOne)
{
    struct row {
        char const* s1;
        char const* s2;
        std::size_t n;
        int exact;
        int folded;
    };
    // The expected values are exact, so a difference of any other magnitude fails. With n = 2,
    // "abc" and "abd" are equal because the third character is not looked at. "\xff" against
    // "\x01" is -1 against 1 in the exact order and 255 against 1 in the folded one, hence the
    // opposite signs.
    row const rows[] = {
        {"a", "z", 1, -1, -1},   {"z", "a", 1, 1, 1},        {"abc", "abd", 3, -1, -1},
        {"abc", "abd", 2, 0, 0}, {"abc", "ABC", 3, 1, 0},    {"ABC", "abc", 3, -1, 0},
        {"", "", 0, 0, 0},       {"\xff", "\x01", 1, -1, 1},
    };
    for (row const& r : rows) {
        EXPECT_EQ(r.exact, traits::compare(r.s1, r.s2, r.n)) << r.s1 << " vs " << r.s2;
        EXPECT_EQ(r.folded, case_ins::compare(r.s1, r.s2, r.n)) << r.s1 << " vs " << r.s2;
    }
    EXPECT_EQ(5u, traits::length("hello"));
    EXPECT_EQ(0u, traits::length(""));
}

TEST(BasicCstringTraits, CaseFoldingIsConsistentForEveryByte)
{
    // eq and lt must agree: exactly one of a<b, b<a, a==b holds for every pair of bytes.
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            char const a = static_cast<char>(i), b = static_cast<char>(j);
            // A sum of 0 would mean a pair neither ordered nor equal, and 2 a contradiction. For
            // 'q' and 'Q' only eq holds, giving 1.
            int const holds = int(case_ins::lt(a, b)) + int(case_ins::lt(b, a)) + int(case_ins::eq(a, b));
            ASSERT_EQ(1, holds) << i << ", " << j;
        }
    }
    EXPECT_TRUE(case_ins::eq('q', 'Q'));
    // These two bytes differ by 0x20, just like an ASCII letter pair, so folding by that bit alone
    // would wrongly make them equal.
    EXPECT_FALSE(case_ins::eq('\xe9', '\xc9')); // no folding beyond ASCII
}

TEST(BasicCstringIo, WritesThroughTheStringInserterHonouringWidthFillAndAdjustment)
{
    struct row {
        const_string text;
        int width;
        std::ios_base::fmtflags adjust;
        std::string expected;
    };
    // The array is longer than the three-character views, so an inserter that wrote up to the
    // terminator would show "abcdef".
    static char const abc[] = "abcdef";
    row const rows[] = {
        {const_string(abc, 3), 5, std::ios_base::right, "**abc"},
        {const_string(abc, 3), 5, std::ios_base::left, "abc**"},
        {const_string(), 5, std::ios_base::right, "*****"},
        {const_string(abc, 3), 0, std::ios_base::right, "abc"},
        {const_string(abc, 3), 2, std::ios_base::right, "abc"},
    };
    for (row const& r : rows) {
        std::ostringstream os;
        os << std::setw(r.width) << std::setfill('*');
        // The mask clears the other adjustment flags first, so exactly one of them is in force.
        os.setf(r.adjust, std::ios_base::adjustfield);
        // Width 5 gives "**abc|abc": the first insertion must reset the width, or the '|' would be
        // padded too. Width 2 is below the text's length and cuts nothing off.
        os << r.text << '|' << r.text;
        // The width applies to the first insertion only, like for any string.
        std::string const plain(r.text.begin(), r.text.size());
        EXPECT_EQ(r.expected + "|" + plain, os.str());
    }
}

} // namespace
