// End-to-end program of the checks that show their values: decomposed comparisons, the relation
// families, FALSE, values of every kind of type, and the exception checks that carry on. Every
// check is on one line, since compilers give a multi-line macro call different lines.
#define VARNO_AUTO_TEST_MAIN "checks"
#include <varno/test/unit_test.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Converts to bool only explicitly, and to false, so VARNO_CHECK(status{"busy"}) fails with no
// comparison to take apart; operator<< gives it the text "status busy".
struct status {
    char const* name;
    explicit operator bool() const { return false; }
};
std::ostream& operator<<(std::ostream& os, status const& st)
{
    return os << "status " << st.name;
}

// Has operator== but no operator<<, so a failed comparison meets operands that cannot be streamed.
struct handle {
    int id;
    bool operator==(handle const& o) const { return id == o.id; }
};

enum class colour { red, green };

int twice(int v)
{
    return 2 * v;
}

// The newline in the message matters: the exceptions case compares it once with a blank in that
// place, which differs, and once with the same newline, which matches.
void throws_logic()
{
    throw std::logic_error("wrong\nturn");
}

// An int has no base class, so no handler for a standard exception type matches it.
void throws_int()
{
    throw 7;
}

void quiet() {}

} // namespace

VARNO_AUTO_TEST_SUITE(decomposed)

VARNO_AUTO_TEST_CASE(comparisons)
{
    std::vector<int> const v{1, 2};
    int const a = 5;
    int const b = 3;
    VARNO_CHECK(v.size() == 3);
    VARNO_CHECK(a != 5);
    VARNO_CHECK(a < b);
    VARNO_CHECK(a <= b);
    VARNO_WARN(b > a);
    VARNO_CHECK(b >= twice(a));
    // Braces do not shield commas from the preprocessor, so the macro receives this expression as
    // three arguments and has to join them again.
    VARNO_CHECK(v == std::vector<int>{1, 2, 3});
    VARNO_CHECK(a == 5 && b == 4);
    // 5 > 3 picks the middle operand, and b == 4 is false for b = 3, so the check fails.
    VARNO_CHECK(a > b ? b == 4 : true);
    VARNO_CHECK(status{"busy"});
    VARNO_CHECK(a == 5);
    // v holds two elements, so this fails and ends the case; the error after it must not show up
    // in the log.
    VARNO_REQUIRE(v.empty());
    VARNO_ERROR("not reached");
}

VARNO_AUTO_TEST_CASE(values)
{
    std::string const text = "abc ";
    // The length is given because construction from a plain literal would stop at the NUL and
    // equal "before". The 12 characters are 6, the NUL and 5.
    std::string const with_nul("before\0after", 12);
    std::vector<int> long_one;
    for (int i = 0; i < 40; ++i)
        long_one.push_back(i);
    std::optional<int> const none;
    std::variant<int, std::string> const held = std::string("x");
    int* const null_int = nullptr;
    // The sum differs from 1 only where long double is wider than double; with a 64-bit long
    // double it rounds to 1 and the last check of this case holds.
    long double const close_to_one = 1.0L + 1e-18L;
    VARNO_CHECK(text == "abc");
    VARNO_CHECK_EQUAL(text, std::string("line\nbreak\ttab \"quoted\" back\\slash"));
    VARNO_CHECK_EQUAL(with_nul, std::string("before"));
    VARNO_CHECK_EQUAL(long_one, std::vector<int>());
    VARNO_CHECK(std::map<int, std::string>{{1, "one"}} == std::map<int, std::string>{{2, "two"}});
    VARNO_CHECK(std::make_pair(1, 'x') == std::make_pair(1, 'y'));
    VARNO_CHECK(std::make_tuple(1, 2.5, std::string("s")) == std::make_tuple(1, 2.5, std::string("t")));
    VARNO_CHECK(none == std::optional<int>(3));
    // The two variants hold different alternatives, a string and an int, so they are unequal
    // whatever the values.
    VARNO_CHECK(held == (std::variant<int, std::string>(4)));
    VARNO_CHECK(null_int != nullptr);
    VARNO_CHECK(colour::red == colour::green);
    VARNO_CHECK(L'\u00e9' == L'e');
    VARNO_CHECK(handle{1} == handle{2});
    VARNO_CHECK_EQUAL(close_to_one, 1.0L);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_CASE(relations)
{
    int const a = 5;
    int const b = 3;
    std::vector<int> const v{1, 2};
    VARNO_CHECK_NE(a, 5);
    VARNO_CHECK_LT(a, b);
    VARNO_WARN_LE(a, b);
    VARNO_CHECK_GT(b, a);
    VARNO_CHECK_GE(v.size(), 3);
    VARNO_CHECK_NE("same", "same");
    VARNO_CHECK_FALSE(a == 5);
    VARNO_WARN_FALSE(!v.empty());
    VARNO_CHECK_GT(a, b);
    // 3 < 1 is false, so the case ends here, after the one relation that holds, 5 > 3.
    VARNO_REQUIRE_LT(b, 1);
    VARNO_ERROR("not reached");
}

VARNO_AUTO_TEST_CASE(exceptions)
{
    // std::logic_error and std::runtime_error both derive from std::exception but not from each
    // other, so the thrown type is the wrong one.
    VARNO_CHECK_THROW(throws_logic(), std::runtime_error);
    VARNO_WARN_THROW(throws_int(), std::runtime_error);
    VARNO_CHECK_NO_THROW(throws_logic());
    // The type matches here; the check fails only because the predicate returns false.
    VARNO_CHECK_EXCEPTION(throws_logic(), std::logic_error, [](std::logic_error const&) { return false; });
    VARNO_CHECK_THROW_MESSAGE(throws_logic(), std::logic_error, "wrong turn");
    VARNO_CHECK_THROW_MESSAGE(quiet(), std::logic_error, "wrong turn");
    VARNO_CHECK_THROW_MESSAGE(throws_logic(), std::logic_error, "wrong\nturn");
    VARNO_CHECK_ANY_THROW(quiet());
    VARNO_CHECK_ANY_THROW(throws_int());
    VARNO_REQUIRE_THROW(throws_int(), std::logic_error);
    VARNO_ERROR("not reached");
}
