// Component tests of the assertion macros: each family at each level fails and passes with its
// exact log line in a real test case; operands are evaluated once; values and messages are
// formatted only when the log shows the entry.
#include <varno/test/unit_test.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/unit_test_log.hpp>

#include <recording_observer.hpp>
#include <run_in_test_case.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// The log quotes a macro's argument as written, so the rows for these symbols expect the symbol
// names, not their values. Both count as defined, even the one with an empty replacement, while
// SYMBOL_NEVER_DEFINED must stay undefined in this translation unit for its row to fail as
// expected.
#define SYMBOL_DEFINED_AS_ONE 1
#define SYMBOL_DEFINED_AS_NOTHING

namespace {

using namespace varno::unit_test;
using varno::test_tools::predicate_result;

// ---- What the checks look at

int const one = 1;
// Rows expect the operands' source text as well as their values, for example "one == two failed [1
// != 2]". Renaming one of these constants therefore changes the expected lines too.
int const two = 2;
// x and y differ by 0.1, which is 10% of y and about 9.1% of x. A tolerance of 5 is thus exceeded
// and one of 11 is not, whichever operand the percentage is taken from.
double const x = 1.1;
double const y = 1;
// Lies between the two limits used below: 0.001 exceeds 0.0001 but not 0.01. One row passes -v, so
// that a comparison without the absolute value would let it through.
double const v = 0.001;
// In binary 1001. Against one (0001) only bit 3 differs; against 6 (0110) bits 0 to 3 all differ,
// which are the positions the bitwise rows expect.
int const nine = 9;
// An enumeration's bits are those of its underlying type.
enum class flags8 : unsigned char { low = 0x01, high = 0x80 };
// Serves in two roles: as a condition it is merely false and adds no value to the line, while as
// an operand of EQUAL it has to be shown as "null string" instead of being read.
char const* const null_cstr = nullptr;
std::vector<int> const vec{1, 2, 3};
// Differs from vec at position 1 (5 instead of 2) and is one element longer, so a single
// comparison has to report both a mismatch and the sizes 3 and 4.
std::vector<int> const wec{1, 5, 3, 4};

// Compares with 0 and not with 1, because the remainder of a negative odd number is -1 in C++.
bool is_odd(int a)
{
    return a % 2 != 0;
}
// The predicate of two arguments: (1, 2) fails on the second one and (1, 3) passes.
bool both_odd(int a, int b)
{
    return is_odd(a) && is_odd(b);
}
// Takes five arguments so that the log must list them all. The row passes -4 as the fourth, which
// alone makes the result false.
bool all_positive5(int a, int b, int c, int d, int e)
{
    return a > 0 && b > 0 && c > 0 && d > 0 && e > 0;
}
// The largest argument list in the tables. The row passes 1 to 9, whose sum is 45, so the check
// passes and the values are not listed.
bool sum9_is_45(int a, int b, int c, int d, int e, int f, int g, int h, int i)
{
    return a + b + c + d + e + f + g + h + i == 45;
}
// A predicate whose result carries its own explanation. The macros append that text to the failure
// line, as in "check odd_result(2) failed. 2 is even", and must keep it through VARNO_CHECK,
// VARNO_CHECK_MESSAGE and VARNO_CHECK_PREDICATE alike.
predicate_result odd_result(int a)
{
    predicate_result res(is_odd(a));
    // The message is filled for even arguments only; an odd one returns a true result with no text
    // added here.
    if (!res.p_predicate_value)
        res.message() << a << " is even";
    return res;
}
// The predicate for the EXCEPTION macros. Building a std::string makes this a comparison of
// characters, not of pointers, so "boom" is accepted from any throw site and "bang" is rejected.
bool is_boom(std::runtime_error const& e)
{
    return std::string(e.what()) == "boom";
}
void throws_boom()
{
    throw std::runtime_error("boom");
}
// Throws a type outside the std::exception hierarchy. There is no what() to quote, so the log can
// name just the type, as in "int is thrown".
void throws_int()
{
    throw 42;
}
// The statement that throws nothing, for the rows where a missing exception is the failure or its
// absence is the pass.
void returns() {}

// A type that the log shows through a specialisation of print_log_value.
struct point {
    int x, y;
    // VARNO_CHECK_EQUAL on two points compares through this operator; the text of the points comes
    // from the print_log_value specialisation below, since point has no operator<<.
    bool operator==(point const& o) const { return x == o.x && y == o.y; }
};
point const origin{0, 0};
point const corner{1, 2};

} // namespace

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// that encloses its template. It also has to come before the first macro that logs a point, since
// a specialisation declared after an implicit instantiation is ill-formed.
template <> struct varno::test_tools::print_log_value<point> {
    void operator()(std::ostream& os, point const& p) const { os << "(" << p.x << ", " << p.y << ")"; }
};

namespace {

// The log writes human-readable lines into a string; only a recording observer hears outcomes.
class macros_test : public ::testing::Test {
protected:
    // The log and the list of observers outlive a single test, so each test starts by pointing the
    // log at its own stream and dropping earlier observers. Without the reset, outcomes would also
    // go to whatever was registered before.
    void SetUp() override
    {
        unit_test_log.set_stream(m_output);
        framework::reset_observers();
        framework::register_observer(m_observer);
    }
    // m_output and m_observer die with the fixture, so the log and the framework must let go of
    // them here. The threshold is put back as well, because several tests change it and others
    // rely on log_all_errors without setting it.
    void TearDown() override
    {
        unit_test_log.set_stream(std::cout);
        unit_test_log.set_threshold_level(log_all_errors);
        framework::reset_observers();
    }

    // The output with this file's locations "FILE(LINE): " shown as "@ ".
    std::string output() const
    {
        // The opening parenthesis belongs to the prefix, so a bare mention of the file name in a
        // message is left as it is. Entries at "unknown location(0)" do not match and stay in
        // full.
        std::string const prefix = std::string(__FILE__) + "(";
        std::string text = m_output.str();
        // Replaces each location in place and searches on from the same position; "@ " cannot
        // contain the prefix, so the loop moves forward. With the prefix "a.cpp(", the text
        // "a.cpp(12): error" has pos 0 and close 8, so 8 + 3 - 0 = 11 characters go and "@ error"
        // remains.
        for (std::size_t pos = text.find(prefix); pos != std::string::npos; pos = text.find(prefix, pos)) {
            std::size_t const close = text.find("): ", pos);
            text.replace(pos, close + 3 - pos, "@ ");
        }
        return text;
    }

    // Holds the raw text with real file names and line numbers. Tests that care about the location
    // read it directly; the others go through output().
    std::ostringstream m_output;
    // Records what the framework announces as short texts such as "unit_start case:t" or
    // "assertion fail", in the order of arrival, so a test can compare the whole sequence.
    varno::test_support::recording_observer m_observer;
};

// ---- Every family at every level, in a test case named "t", shown at threshold
// log_successful_tests. Each body that fails a requirement goes on with a check that must not run.

struct macro_row {
    // Becomes the last part of the GoogleTest name, so it must be unique within its table and made
    // of letters, digits and underscores.
    char const* name;
    // Runs as the body of a real test case, so a failed requirement ends it just as it would end a
    // user's case.
    std::function<void()> body;
    // The complete log of the run, with locations shown as "@ ". An extra entry fails the row just
    // as a missing one does.
    std::string expected;
};

// GoogleTest prints the parameter of a failing test. With this operator it shows the row's name;
// without it, it would fall back to dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, macro_row const& row)
{
    return os << row.name;
}

// Logs an additional error entry. If a requirement fails to end the body, this entry appears in
// the output and no longer matches the row's expected text.
#define NOT_REACHED VARNO_ERROR("not reached")

// The wording depends on the level: a failed WARN says "condition ... is not satisfied", CHECK
// says "check ... failed" and REQUIRE says "critical test ... failed" in a fatal error, while a
// pass reads "check ... passed" at every level. The quoted expressions are the macro arguments as
// spelled here, so reformatting one changes its line. In the bitwise rows the positions are those
// set in the exclusive or: flags8::high against true gives 0x80 ^ 0x01 = 0x81, so bits 0 and 7.
// The size rows expect an int of 32 bits and a long of 64.
macro_row const macro_rows[] = {
    // VARNO_L
    {"warn_fails", [] { VARNO_WARN(one == two); },
     "@ warning in \"t\": condition one == two is not satisfied [1 != 2]\n"},
    {"check_fails", [] { VARNO_CHECK(one == two); }, "@ error in \"t\": check one == two failed [1 != 2]\n"},
    {"require_fails",
     [] {
         VARNO_REQUIRE(one == two);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test one == two failed [1 != 2]\n"},
    {"check_passes", [] { VARNO_CHECK(one == 1); }, "@ info: check one == 1 passed\n"},
    {"warn_passes", [] { VARNO_WARN(one == 1); }, "@ info: check one == 1 passed\n"},
    {"require_passes", [] { VARNO_REQUIRE(one == 1); }, "@ info: check one == 1 passed\n"},
    {"check_with_commas", [] { VARNO_CHECK(std::is_same<int, long>::value); },
     "@ error in \"t\": check std::is_same<int, long>::value failed\n"},
    {"check_of_predicate_result", [] { VARNO_CHECK(odd_result(2)); },
     "@ error in \"t\": check odd_result(2) failed. 2 is even\n"},
    {"check_of_pointer", [] { VARNO_CHECK(null_cstr); }, "@ error in \"t\": check null_cstr failed\n"},
    {"check_of_explicit_bool", [] { VARNO_CHECK(std::unique_ptr<int>()); },
     "@ error in \"t\": check std::unique_ptr<int>() failed\n"},

    // VARNO_L_MESSAGE
    {"warn_message_fails", [] { VARNO_WARN_MESSAGE(one == two, "one is " << one); },
     "@ warning in \"t\": one is 1\n"},
    {"check_message_fails", [] { VARNO_CHECK_MESSAGE(one == two, "one is " << one); },
     "@ error in \"t\": one is 1\n"},
    {"require_message_fails",
     [] {
         // The given message takes the place of the quoted expression, so neither "one == two" nor
         // its values appear in the line.
         VARNO_REQUIRE_MESSAGE(one == two, "one is " << one);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": one is 1\n"},
    {"check_message_passes", [] { VARNO_CHECK_MESSAGE(one == 1, "one is " << one); },
     "@ info: check 'one is 1' passed\n"},
    {"check_message_of_predicate_result", [] { VARNO_CHECK_MESSAGE(odd_result(2), "two"); },
     "@ error in \"t\": two. 2 is even\n"},

    // VARNO_L_EQUAL
    {"warn_equal_fails", [] { VARNO_WARN_EQUAL(one, two); },
     "@ warning in \"t\": condition one == two is not satisfied [1 != 2]\n"},
    {"check_equal_fails", [] { VARNO_CHECK_EQUAL(one, two); },
     "@ error in \"t\": check one == two failed [1 != 2]\n"},
    {"require_equal_fails",
     [] {
         VARNO_REQUIRE_EQUAL(one, two);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test one == two failed [1 != 2]\n"},
    {"check_equal_passes", [] { VARNO_CHECK_EQUAL(one, 1); }, "@ info: check one == 1 passed\n"},
    {"equal_strings", [] { VARNO_CHECK_EQUAL(std::string("abc"), "abd"); },
     "@ error in \"t\": check std::string(\"abc\") == \"abd\" failed [\"abc\" != \"abd\"]\n"},
    {"equal_c_strings_by_content",
     [] {
         // An array of its own, so its address differs from that of the literal "abc". The check
         // can pass only by comparing characters, and the non-const pointer covers operands of
         // different pointer types.
         char buffer[] = "abc";
         char* p = buffer;
         VARNO_CHECK_EQUAL(p, "abc");
     },
     "@ info: check p == \"abc\" passed\n"},
    {"equal_null_c_string", [] { VARNO_CHECK_EQUAL(null_cstr, "x"); },
     "@ error in \"t\": check null_cstr == \"x\" failed [null string != \"x\"]\n"},
    {"equal_chars", [] { VARNO_CHECK_EQUAL('a', '\n'); },
     "@ error in \"t\": check 'a' == '\\n' failed ['a' != 0xa]\n"},
    {"hexadecimal_does_not_leak_into_the_next_value", [] { VARNO_CHECK_EQUAL('\n', 11); },
     "@ error in \"t\": check '\\n' == 11 failed [0xa != 11]\n"},
    {"equal_unsigned_chars_are_numbers", [] { VARNO_CHECK_EQUAL((unsigned char)'A', (unsigned char)'B'); },
     "@ error in \"t\": check (unsigned char)'A' == (unsigned char)'B' failed [65 != 66]\n"},
    {"int8_operands_are_numbers", [] { VARNO_CHECK(std::int8_t(5) == std::int8_t(-6)); },
     "@ error in \"t\": check std::int8_t(5) == std::int8_t(-6) failed [5 != -6]\n"},
    {"uint8_operands_are_numbers", [] { VARNO_CHECK(std::uint8_t(5) < std::uint8_t(5)); },
     "@ error in \"t\": check std::uint8_t(5) < std::uint8_t(5) failed [5 >= 5]\n"},
    {"uint8_elements_are_numbers_and_leave_no_hexadecimal",
     [] { VARNO_CHECK(std::vector<std::uint8_t>{10, 255} == std::vector<std::uint8_t>{10, 11}); },
     "@ error in \"t\": check std::vector<std::uint8_t>{10, 255} == std::vector<std::uint8_t>{10, 11} failed "
     "[{10, 255} != {10, 11}]\n"},
    {"equal_doubles_in_the_17th_digit", [] { VARNO_CHECK_EQUAL(0.1 + 0.2, 0.3); },
     "@ error in \"t\": check 0.1 + 0.2 == 0.3 failed [0.30000000000000004 != 0.3]\n"},
    {"equal_through_a_print_log_value_specialisation", [] { VARNO_CHECK_EQUAL(origin, corner); },
     "@ error in \"t\": check origin == corner failed [(0, 0) != (1, 2)]\n"},
    {"equal_wide_strings", [] { VARNO_CHECK_EQUAL(L"h\u00e9", L"he"); },
     "@ error in \"t\": check L\"h\\u00e9\" == L\"he\" failed [\"h\xc3\xa9\" != \"he\"]\n"},

    // VARNO_L_CLOSE
    {"warn_close_fails", [] { VARNO_WARN_CLOSE(x, y, 5); },
     "@ warning in \"t\": difference between x{1.1} and y{1} exceeds 5%\n"},
    {"check_close_fails", [] { VARNO_CHECK_CLOSE(x, y, 5); },
     "@ error in \"t\": difference between x{1.1} and y{1} exceeds 5%\n"},
    {"require_close_fails",
     [] {
         VARNO_REQUIRE_CLOSE(x, y, 5);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": difference between x{1.1} and y{1} exceeds 5%\n"},
    {"check_close_passes", [] { VARNO_CHECK_CLOSE(x, y, 11); },
     "@ info: difference between x{1.1} and y{1} doesn't exceed 11%\n"},
    {"close_nan", [] { VARNO_CHECK_CLOSE(std::numeric_limits<double>::quiet_NaN(), y, 100); },
     "@ error in \"t\": difference between std::numeric_limits<double>::quiet_NaN(){nan} and y{1} exceeds "
     "100%\n"},

    // VARNO_L_SMALL
    {"warn_small_fails", [] { VARNO_WARN_SMALL(v, 0.0001); },
     "@ warning in \"t\": absolute value of v{0.001} exceeds 0.0001\n"},
    {"check_small_fails", [] { VARNO_CHECK_SMALL(-v, 0.0001); },
     "@ error in \"t\": absolute value of -v{-0.001} exceeds 0.0001\n"},
    {"require_small_fails",
     [] {
         VARNO_REQUIRE_SMALL(v, 0.0001);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": absolute value of v{0.001} exceeds 0.0001\n"},
    {"check_small_passes", [] { VARNO_CHECK_SMALL(v, 0.01); },
     "@ info: absolute value of v{0.001} doesn't exceed 0.01\n"},

    // VARNO_L_BITWISE_EQUAL
    {"warn_bitwise_fails", [] { VARNO_WARN_BITWISE_EQUAL(nine, one); },
     "@ warning in \"t\": condition nine =.= one is not satisfied. differing bit positions: 3\n"},
    {"check_bitwise_fails", [] { VARNO_CHECK_BITWISE_EQUAL(nine, 6); },
     "@ error in \"t\": check nine =.= 6 failed. differing bit positions: 0, 1, 2, 3\n"},
    {"require_bitwise_fails",
     [] {
         // -1 has all 32 bits of an int set and 0x7fffffff all but the highest, so bit 31 is the
         // one difference.
         VARNO_REQUIRE_BITWISE_EQUAL(-1, 0x7fffffff);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test -1 =.= 0x7fffffff failed. differing bit positions: 31\n"},
    {"check_bitwise_passes", [] { VARNO_CHECK_BITWISE_EQUAL(nine, 9); }, "@ info: check nine =.= 9 passed\n"},
    {"bitwise_sizes_differ", [] { VARNO_CHECK_BITWISE_EQUAL(char(9), nine); },
     "@ error in \"t\": check char(9) =.= nine failed. operand sizes differ: 8 bits != 32 bits\n"},
    {"bitwise_sizes_and_bits_differ", [] { VARNO_CHECK_BITWISE_EQUAL(char(1), 3L); },
     "@ error in \"t\": check char(1) =.= 3L failed. operand sizes differ: 8 bits != 64 bits; differing bit "
     "positions: 1\n"},
    // A negative value has the bits of its own width only, not those of its widening.
    {"bitwise_negative_narrow_passes", [] { VARNO_CHECK_BITWISE_EQUAL(short(-1), (unsigned short)0xFFFF); },
     "@ info: check short(-1) =.= (unsigned short)0xFFFF passed\n"},
    {"bitwise_negative_narrow_fails", [] { VARNO_CHECK_BITWISE_EQUAL((signed char)-128, (unsigned char)0x7F); },
     "@ error in \"t\": check (signed char)-128 =.= (unsigned char)0x7F failed. differing bit positions: 0, 1, "
     "2, 3, 4, 5, 6, 7\n"},
    {"bitwise_enum_and_bool", [] { VARNO_CHECK_BITWISE_EQUAL(flags8::high, true); },
     "@ error in \"t\": check flags8::high =.= true failed. differing bit positions: 0, 7\n"},

    // VARNO_L_PREDICATE
    {"warn_predicate_fails", [] { VARNO_WARN_PREDICATE(is_odd, (two)); },
     "@ warning in \"t\": condition is_odd( two ) is not satisfied for ( 2 )\n"},
    {"check_predicate_fails", [] { VARNO_CHECK_PREDICATE(both_odd, (one, two)); },
     "@ error in \"t\": check both_odd( one, two ) failed for ( 1, 2 )\n"},
    {"require_predicate_fails",
     [] {
         // The predicate's arguments come as one parenthesised macro argument, even when there is
         // just one. The log takes them apart again: the source text "two" in the call and the
         // value 2 after "for".
         VARNO_REQUIRE_PREDICATE(is_odd, (two));
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test is_odd( two ) failed for ( 2 )\n"},
    {"check_predicate_passes", [] { VARNO_CHECK_PREDICATE(both_odd, (one, 3)); },
     "@ info: check both_odd( one, 3 ) passed\n"},
    {"predicate_of_five", [] { VARNO_CHECK_PREDICATE(all_positive5, (one, two, 3, -4, 5)); },
     "@ error in \"t\": check all_positive5( one, two, 3, -4, 5 ) failed for ( 1, 2, 3, -4, 5 )\n"},
    {"predicate_of_nine", [] { VARNO_CHECK_PREDICATE(sum9_is_45, (1, 2, 3, 4, 5, 6, 7, 8, 9)); },
     "@ info: check sum9_is_45( 1, 2, 3, 4, 5, 6, 7, 8, 9 ) passed\n"},
    {"predicate_with_message", [] { VARNO_CHECK_PREDICATE(odd_result, (two)); },
     "@ error in \"t\": check odd_result( two ) failed for ( 2 ). 2 is even\n"},
    {"predicate_lambda", [] { VARNO_CHECK_PREDICATE([](int a) { return a > 5; }, (one)); },
     "@ error in \"t\": check [](int a) { return a > 5; }( one ) failed for ( 1 )\n"},

    // VARNO_L_EQUAL_COLLECTIONS
    {"warn_collections_fail",
     [] { VARNO_WARN_EQUAL_COLLECTIONS(vec.begin(), vec.end(), wec.begin(), wec.end()); },
     "@ warning in \"t\": condition { vec.begin(), vec.end() } == { wec.begin(), wec.end() } is not "
     "satisfied. "
     "mismatch at position 1 [2 != 5]; sizes differ [3 != 4]\n"},
    {"check_collections_fail",
     [] { VARNO_CHECK_EQUAL_COLLECTIONS(vec.begin(), vec.end(), wec.begin(), wec.end()); },
     "@ error in \"t\": check { vec.begin(), vec.end() } == { wec.begin(), wec.end() } failed. mismatch at "
     "position 1 [2 != 5]; sizes differ [3 != 4]\n"},
    {"require_collections_fail",
     [] {
         // A mismatch does not stop the comparison: position 1 is reported and the differing
         // lengths after it, in one entry. Only then does the requirement end the body.
         VARNO_REQUIRE_EQUAL_COLLECTIONS(vec.begin(), vec.end(), wec.begin(), wec.end());
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test { vec.begin(), vec.end() } == { wec.begin(), wec.end() } failed. "
     "mismatch at position 1 [2 != 5]; sizes differ [3 != 4]\n"},
    {"check_collections_pass",
     [] { VARNO_CHECK_EQUAL_COLLECTIONS(vec.begin(), vec.end(), vec.begin(), vec.end()); },
     "@ info: check { vec.begin(), vec.end() } == { vec.begin(), vec.end() } passed\n"},
    {"collections_of_different_length_only",
     [] { VARNO_CHECK_EQUAL_COLLECTIONS(vec.begin(), vec.end(), vec.begin(), vec.begin() + 2); },
     "@ error in \"t\": check { vec.begin(), vec.end() } == { vec.begin(), vec.begin() + 2 } failed. sizes "
     "differ [3 != 2]\n"},
    {"collections_of_chars",
     [] {
         // Both positions differ, and the newline is on the left in one pair and on the right in
         // the other. It is shown as 0xa while its neighbour stays a quoted character, so the
         // hexadecimal form must not carry over to the next value.
         std::string const a = "a\n";
         std::string const b = "\nb";
         VARNO_CHECK_EQUAL_COLLECTIONS(a.begin(), a.end(), b.begin(), b.end());
     },
     "@ error in \"t\": check { a.begin(), a.end() } == { b.begin(), b.end() } failed. mismatch at position "
     "0 "
     "['a' != 0xa]; mismatch at position 1 [0xa != 'b']\n"},
    {"collections_through_input_iterators",
     [] {
         // A range of istream_iterator can be walked only once, so the comparison has to take its
         // values in a single pass. Reading 1, 2 and 4 against vec's 1, 2 and 3 leaves one
         // mismatch, at position 2, and equal sizes.
         std::istringstream in("1 2 4");
         VARNO_CHECK_EQUAL_COLLECTIONS(std::istream_iterator<int>(in), std::istream_iterator<int>(),
                                       vec.begin(), vec.end());
     },
     "@ error in \"t\": check { std::istream_iterator<int>(in), std::istream_iterator<int>() } == { "
     "vec.begin(), "
     "vec.end() } failed. mismatch at position 2 [4 != 3]\n"},

    // VARNO_L_THROW
    {"warn_throw_fails", [] { VARNO_WARN_THROW(returns(), std::runtime_error); },
     "@ warning in \"t\": exception std::runtime_error is expected\n"},
    {"check_throw_fails", [] { VARNO_CHECK_THROW(returns(), std::runtime_error); },
     "@ error in \"t\": exception std::runtime_error is expected\n"},
    {"require_throw_fails",
     [] {
         // Nothing is thrown, so the line ends after "is expected". The longer form with "but ...
         // is thrown" belongs to rows where another exception arrives.
         VARNO_REQUIRE_THROW(returns(), std::runtime_error);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": exception std::runtime_error is expected\n"},
    {"check_throw_passes", [] { VARNO_CHECK_THROW(throws_boom(), std::exception); },
     "@ info: check 'exception std::exception is thrown' passed\n"},

    // VARNO_L_NO_THROW
    {"warn_no_throw_fails", [] { VARNO_WARN_NO_THROW(throws_boom()); },
     "@ warning in \"t\": exception thrown by throws_boom(): std::runtime_error \"boom\"\n"},
    {"check_no_throw_fails", [] { VARNO_CHECK_NO_THROW(throws_int()); },
     "@ error in \"t\": exception thrown by throws_int(): int\n"},
    {"require_no_throw_fails",
     [] {
         // The check itself catches the exception and turns it into an entry at its own level,
         // with the type and the text of what(). The case then ends because of the failed
         // requirement.
         VARNO_REQUIRE_NO_THROW(throws_boom());
         NOT_REACHED;
     },
     "@ fatal error in \"t\": exception thrown by throws_boom(): std::runtime_error \"boom\"\n"},
    {"check_no_throw_passes", [] { VARNO_CHECK_NO_THROW(returns()); },
     "@ info: check 'no exception thrown by returns()' passed\n"},

    // VARNO_L_EXCEPTION
    {"warn_exception_not_thrown", [] { VARNO_WARN_EXCEPTION(returns(), std::runtime_error, is_boom); },
     "@ warning in \"t\": exception std::runtime_error is expected\n"},
    {"check_exception_rejected",
     [] { VARNO_CHECK_EXCEPTION(throw std::runtime_error("bang"), std::runtime_error, is_boom); },
     "@ error in \"t\": incorrect exception std::runtime_error is caught: std::runtime_error \"bang\"\n"},
    {"require_exception_not_thrown",
     [] {
         VARNO_REQUIRE_EXCEPTION(returns(), std::runtime_error, is_boom);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": exception std::runtime_error is expected\n"},
    {"check_exception_passes", [] { VARNO_CHECK_EXCEPTION(throws_boom(), std::runtime_error, is_boom); },
     "@ info: check 'exception std::runtime_error is caught' passed\n"},

    // Messages, failures and symbols
    {"message", [] { VARNO_MESSAGE("hello " << 42); }, "hello 42\n"},
    {"error_goes_on",
     [] {
         // Two entries in a row show that VARNO_ERROR lets the body go on, in contrast to
         // VARNO_FAIL in the next row.
         VARNO_ERROR("bad " << one);
         VARNO_ERROR("worse");
     },
     "@ error in \"t\": bad 1\n@ error in \"t\": worse\n"},
    {"fail_ends_the_case",
     [] {
         VARNO_FAIL("fatal " << two);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": fatal 2\n"},
    {"checkpoint_writes_nothing", [] { VARNO_CHECKPOINT("here"); }, ""},
    {"defined_symbol", [] { VARNO_CHECK(VARNO_IS_DEFINED(SYMBOL_DEFINED_AS_ONE)); },
     "@ info: check VARNO_IS_DEFINED(SYMBOL_DEFINED_AS_ONE) passed\n"},
    {"symbol_defined_as_nothing", [] { VARNO_CHECK(VARNO_IS_DEFINED(SYMBOL_DEFINED_AS_NOTHING)); },
     "@ info: check VARNO_IS_DEFINED(SYMBOL_DEFINED_AS_NOTHING) passed\n"},
    {"undefined_symbol", [] { VARNO_CHECK(VARNO_IS_DEFINED(SYMBOL_NEVER_DEFINED)); },
     "@ error in \"t\": check VARNO_IS_DEFINED(SYMBOL_NEVER_DEFINED) failed\n"},
};

// Joins the log fixture with a row as parameter. Both tables of rows are instantiated on this one
// class, so they share the single test body below.
class macro_table : public macros_test, public ::testing::WithParamInterface<macro_row> {};

// Runs the row's body in a test case named "t", which is why that name appears in the expected
// failure lines, and compares the whole normalised log with the row.
TEST_P(macro_table, LogsItsLine)
{
    // Passed checks are written only at this threshold; at log_all_errors the rows that expect an
    // "info" line would see empty output. TearDown sets the level back.
    unit_test_log.set_threshold_level(log_successful_tests);
    varno_test_support::run_in_test_case("t", GetParam().body);
    EXPECT_EQ(output(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Families, macro_table, ::testing::ValuesIn(macro_rows),
                         [](::testing::TestParamInfo<macro_row> const& info) {
                             // GoogleTest would otherwise number the tests. With the row's name a
                             // single row can be picked by a filter, and inserting a row does not
                             // rename the ones after it.
                             return std::string(info.param.name);
                         });

// ---- Locations, outcomes and evaluation

TEST_F(macros_test, EntryNamesTheFileAndLineOfTheMacro)
{
    // Filled inside the body, through the capture by reference, and read after the run to build
    // the expected location.
    int line = 0;
    varno_test_support::run_in_test_case("t", [&] {
        VARNO_ERROR("here");
        // Relies on VARNO_ERROR standing on the line directly above; a line put between the two
        // would make the expected number wrong.
        line = __LINE__ - 1;
    });
    // Uses the raw stream, because output() would replace the very location this test is about.
    EXPECT_EQ(m_output.str(),
              std::string(__FILE__) + "(" + std::to_string(line) + "): error in \"t\": here\n");
}

// Seven macros give four outcomes: the passed warning, the failed EQUAL, VARNO_ERROR and the
// passed CLOSE. The threshold stays at log_all_errors, so the passes reach the observer although
// the log does not show them.
TEST_F(macros_test, OutcomesReachTheObservers)
{
    varno_test_support::run_in_test_case("t", [] {
        VARNO_WARN(false);           // a failed warning is not counted
        VARNO_WARN(true);            // a passed one is
        VARNO_CHECK_EQUAL(one, two); // failed
        VARNO_MESSAGE("m");          // not an assertion
        VARNO_CHECKPOINT("c");       // not an assertion
        VARNO_ERROR("e");            // failed
        // A value compared with itself has a difference of zero, which does not exceed even a
        // tolerance of 0.
        VARNO_CHECK_CLOSE(x, x, 0);  // passed
    });
    std::vector<std::string> const expected{
        "start 1",        "unit_start case:t", "assertion pass",     "assertion fail",
        "assertion fail", "assertion pass",    "unit_finish case:t", "finish"};
    EXPECT_EQ(m_observer.texts(), expected);
}

TEST_F(macros_test, CheckpointIsReportedWithACaughtError)
{
    varno_test_support::run_in_test_case("t", [] {
        VARNO_CHECKPOINT("step " << 2);
        // Hands the error to the log directly instead of throwing, so the body still ends
        // normally. The exception is given no location, hence "unknown location(0)", while the
        // checkpoint line carries the place of the VARNO_CHECKPOINT macro.
        unit_test_log.exception_caught(
            varno::execution_exception(varno::execution_exception::cpp_exception_error, "boom"));
    });
    EXPECT_EQ(output(), "unknown location(0): fatal error in \"t\": boom\n@ last checkpoint: step 2\n");
}

// A failed check after a checkpoint shows its own line only; the checkpoint waits for a caught error.
TEST_F(macros_test, CheckpointIsNotReportedWithAFailedCheck)
{
    // At the usual log_all_errors the failed warning would be hidden, and the test could not show
    // that it too leaves the checkpoint out of its entry.
    unit_test_log.set_threshold_level(log_warnings);
    varno_test_support::run_in_test_case("t", [] {
        VARNO_CHECKPOINT("parsed");
        VARNO_CHECK_EQUAL(one, two);
        VARNO_WARN(false);
        unit_test_log.exception_caught(
            varno::execution_exception(varno::execution_exception::cpp_exception_error, "boom"));
    });
    // The checkpoint is still "parsed" after a failed check and a failed warning: neither prints
    // it, replaces it or uses it up before the error is caught.
    EXPECT_EQ(output(), "@ error in \"t\": check one == two failed [1 != 2]\n"
                        "@ warning in \"t\": condition false is not satisfied\n"
                        "unknown location(0): fatal error in \"t\": boom\n@ last checkpoint: parsed\n");
}

// ---- The decomposed checks, the relations, FALSE and the exception checks that carry on

// A type whose text comes from its own operator<<, and one that has no text at all.
struct status {
    char const* name;
    // True for a name that begins with 'i' and false for "busy" or an empty name. Being explicit,
    // it also requires the macro to convert its operand as a condition does.
    explicit operator bool() const { return name[0] == 'i'; }
};
// Gives a failed single value something to show: the line ends in "[busy]", whereas a plain bool
// or pointer adds nothing in brackets.
std::ostream& operator<<(std::ostream& os, status const& st)
{
    return os << st.name;
}
// Can be compared but not streamed, so the macro must still compile and show "<unprintable ...>"
// with the type's name. The row expects "(anonymous namespace)::" in that name, so moving the type
// to a named namespace changes it.
struct opaque {
    int v;
    bool operator==(opaque const& o) const { return v == o.v; }
};

// Unlike odd_result, this writes its message whatever the outcome. The FALSE row needs that:
// same_parity(1, 3) is true, so VARNO_CHECK_FALSE fails and still explains itself with "parities 1
// and 1".
predicate_result same_parity(int a, int b)
{
    predicate_result res(a % 2 == b % 2);
    res.message() << "parities " << a % 2 << " and " << b % 2;
    return res;
}
struct parity {
    int v;
};
// A comparison that returns a predicate_result instead of a bool. The decomposed check must carry
// its message along with both operands: for 1 and 2 the line shows the values and then "parities 1
// and 0".
predicate_result operator==(parity a, parity b)
{
    return same_parity(a.v, b.v);
}
std::ostream& operator<<(std::ostream& os, parity p)
{
    return os << "parity of " << p.v;
}

// Its two template arguments put a comma outside parentheses of their own into a macro argument.
// With chars it takes 2 bytes, so the comparison with 3 fails and shows both numbers.
template <typename A, typename B> struct pair_of {
    A a;
    B b;
};

int const five = 5;
int const three = 3;
// Unsigned against the int literal 4, for a comparison of mixed signedness inside the macro.
unsigned const three_u = 3;
// The trailing space is deliberate: without the quotes in the log, "abc " and "abc" would look the
// same.
std::string const abc = "abc ";
// Guards the short-circuit row: if the macro evaluated both sides of &&, the right side would
// dereference this null pointer.
int* const null_int = nullptr;

// For a failed comparison the brackets hold the opposite relation, the one that is true of the
// values: five < three gives "[5 >= 3]". FALSE turns this round, so the relation shown is the one
// as written. Expressions joined by && or ||, and a ternary, count as a single bool, so only
// "failed" remains. The relation macros such as VARNO_CHECK_LT share this form but compare C
// strings by their characters.
macro_row const expression_rows[] = {
    // One comparison, decomposed: both values and the relation that holds.
    {"equal", [] { VARNO_CHECK(vec.size() == 2); },
     "@ error in \"t\": check vec.size() == 2 failed [3 != 2]\n"},
    {"not_equal", [] { VARNO_CHECK(one != 1); }, "@ error in \"t\": check one != 1 failed [1 == 1]\n"},
    {"less", [] { VARNO_CHECK(five < three); }, "@ error in \"t\": check five < three failed [5 >= 3]\n"},
    {"less_equal", [] { VARNO_WARN(five <= three); },
     "@ warning in \"t\": condition five <= three is not satisfied [5 > 3]\n"},
    {"greater", [] { VARNO_CHECK(three > five); }, "@ error in \"t\": check three > five failed [3 <= 5]\n"},
    {"greater_equal",
     [] {
         VARNO_REQUIRE(three >= five);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test three >= five failed [3 < 5]\n"},
    {"passed", [] { VARNO_CHECK(one + 1 == two); }, "@ info: check one + 1 == two passed\n"},
    {"arithmetic_binds_tighter", [] { VARNO_CHECK(one + 1 == three); },
     "@ error in \"t\": check one + 1 == three failed [2 != 3]\n"},
    {"strings_quoted", [] { VARNO_CHECK(abc == "abc"); },
     "@ error in \"t\": check abc == \"abc\" failed [\"abc \" != \"abc\"]\n"},
    {"braced_operand",
     [] {
         // Braces do not protect a comma from the preprocessor, so this argument arrives in two
         // pieces. The macro has to put them back together for the expression as well as for the
         // quoted text.
         VARNO_CHECK(vec == std::vector<int>{1, 2});
     },
     "@ error in \"t\": check vec == std::vector<int>{1, 2} failed [{1, 2, 3} != {1, 2}]\n"},
    {"template_arguments_with_commas", [] { VARNO_CHECK(sizeof(pair_of<char, char>) == 3); },
     "@ error in \"t\": check sizeof(pair_of<char, char>) == 3 failed [2 != 3]\n"},
    {"signed_and_unsigned", [] { VARNO_CHECK(three_u == 4); },
     "@ error in \"t\": check three_u == 4 failed [3 != 4]\n"},
    {"unprintable_operands", [] { VARNO_CHECK(opaque{1} == opaque{2}); },
     "@ error in \"t\": check opaque{1} == opaque{2} failed [<unprintable (anonymous namespace)::opaque> != "
     "<unprintable (anonymous namespace)::opaque>]\n"},
    {"comparison_returning_a_predicate_result", [] { VARNO_CHECK(parity{1} == parity{2}); },
     "@ error in \"t\": check parity{1} == parity{2} failed [parity of 1 != parity of 2]. parities 1 and "
     "0\n"},
    // A single value: its text where it has one of its own, nothing where false says it all.
    {"single_bool", [] { VARNO_CHECK(one == 2 || two == 1); },
     "@ error in \"t\": check one == 2 || two == 1 failed\n"},
    {"single_pointer", [] { VARNO_CHECK(null_int); }, "@ error in \"t\": check null_int failed\n"},
    {"single_value_with_text", [] { VARNO_CHECK(status{"busy"}); },
     "@ error in \"t\": check status{\"busy\"} failed [busy]\n"},
    {"predicate_result_keeps_its_message", [] { VARNO_CHECK(odd_result(4)); },
     "@ error in \"t\": check odd_result(4) failed. 4 is even\n"},
    {"and_keeps_its_short_circuit", [] { VARNO_CHECK(null_int && *null_int == 1); },
     "@ error in \"t\": check null_int && *null_int == 1 failed\n"},
    {"ternary", [] { VARNO_CHECK(one == 1 ? two == 1 : true); },
     "@ error in \"t\": check one == 1 ? two == 1 : true failed\n"},
    // FALSE at every level.
    {"false_comparison", [] { VARNO_CHECK_FALSE(one == 1); },
     "@ error in \"t\": check !(one == 1) failed [1 == 1]\n"},
    {"false_warn", [] { VARNO_WARN_FALSE(vec.empty() == false); },
     "@ warning in \"t\": condition !(vec.empty() == false) is not satisfied [0 == 0]\n"},
    {"false_require",
     [] {
         // vec is not empty, so the operand is true and the FALSE check fails. Being a single
         // bool, it adds no values to the line.
         VARNO_REQUIRE_FALSE(!vec.empty());
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test !(!vec.empty()) failed\n"},
    {"false_passed", [] { VARNO_CHECK_FALSE(vec.empty()); }, "@ info: check !(vec.empty()) passed\n"},
    {"false_predicate_result", [] { VARNO_CHECK_FALSE(same_parity(1, 3)); },
     "@ error in \"t\": check !(same_parity(1, 3)) failed. parities 1 and 1\n"},
    // The relations beside EQUAL at every level.
    {"ne", [] { VARNO_CHECK_NE(one, 1); }, "@ error in \"t\": check one != 1 failed [1 == 1]\n"},
    {"lt_warn", [] { VARNO_WARN_LT(five, three); },
     "@ warning in \"t\": condition five < three is not satisfied [5 >= 3]\n"},
    {"le", [] { VARNO_CHECK_LE(five, three); }, "@ error in \"t\": check five <= three failed [5 > 3]\n"},
    {"gt", [] { VARNO_CHECK_GT(three, five); }, "@ error in \"t\": check three > five failed [3 <= 5]\n"},
    {"ge_require",
     [] {
         VARNO_REQUIRE_GE(three, five);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test three >= five failed [3 < 5]\n"},
    {"gt_passed", [] { VARNO_CHECK_GT(five, three); }, "@ info: check five > three passed\n"},
    {"ne_c_strings_by_characters", [] { VARNO_CHECK_NE(abc.c_str(), std::string("abc ").c_str()); },
     "@ error in \"t\": check abc.c_str() != std::string(\"abc \").c_str() failed [\"abc \" == \"abc \"]\n"},
    {"lt_c_strings_by_characters", [] { VARNO_CHECK_LT("b", "a"); },
     "@ error in \"t\": check \"b\" < \"a\" failed [\"b\" >= \"a\"]\n"},
    {"ge_signed_and_unsigned", [] { VARNO_CHECK_GE(vec.size(), 4); },
     "@ error in \"t\": check vec.size() >= 4 failed [3 < 4]\n"},
    // Exception checks that carry on after another exception, the message, any exception.
    {"throw_of_another_type_goes_on",
     [] {
         VARNO_CHECK_THROW(throw std::logic_error("other"), std::runtime_error);
         // Its "check true passed" line proves that a CHECK level exception check swallows a
         // foreign exception and lets the body go on.
         VARNO_CHECK(true);
     },
     "@ error in \"t\": exception std::runtime_error is expected, but std::logic_error \"other\" is thrown\n"
     "@ info: check true passed\n"},
    {"throw_of_a_non_standard_type", [] { VARNO_WARN_THROW(throws_int(), std::runtime_error); },
     "@ warning in \"t\": exception std::runtime_error is expected, but int is thrown\n"},
    {"throw_of_another_type_required",
     [] {
         // At the REQUIRE level the foreign exception is reported in the same words, but the case
         // ends there.
         VARNO_REQUIRE_THROW(throws_int(), std::runtime_error);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": exception std::runtime_error is expected, but int is thrown\n"},
    {"exception_of_another_type", [] { VARNO_CHECK_EXCEPTION(throws_int(), std::runtime_error, is_boom); },
     "@ error in \"t\": exception std::runtime_error is expected, but int is thrown\n"},
    {"throw_message_passed", [] { VARNO_CHECK_THROW_MESSAGE(throws_boom(), std::runtime_error, "boom"); },
     "@ info: check 'exception std::runtime_error is thrown with message \"boom\"' passed\n"},
    {"throw_message_differs",
     [] { VARNO_CHECK_THROW_MESSAGE(throws_boom(), std::exception, std::string("bang")); },
     "@ error in \"t\": exception std::exception is thrown with message \"boom\", not \"bang\"\n"},
    {"throw_message_nothing_thrown", [] { VARNO_WARN_THROW_MESSAGE(returns(), std::runtime_error, "boom"); },
     "@ warning in \"t\": exception std::runtime_error is expected\n"},
    {"throw_message_another_type",
     [] {
         VARNO_REQUIRE_THROW_MESSAGE(throws_int(), std::runtime_error, "boom");
         NOT_REACHED;
     },
     "@ fatal error in \"t\": exception std::runtime_error is expected, but int is thrown\n"},
    {"any_throw_passed", [] { VARNO_CHECK_ANY_THROW(throws_int()); },
     "@ info: check 'exception thrown by throws_int()' passed\n"},
    {"any_throw_failed", [] { VARNO_CHECK_ANY_THROW(returns()); },
     "@ error in \"t\": no exception thrown by returns()\n"},
    {"any_throw_warned", [] { VARNO_WARN_ANY_THROW(returns()); },
     "@ warning in \"t\": no exception thrown by returns()\n"},
    {"any_throw_required",
     [] {
         VARNO_REQUIRE_ANY_THROW(returns());
         NOT_REACHED;
     },
     "@ fatal error in \"t\": no exception thrown by returns()\n"},
    // A failed requirement inside the statement ends the case; it is not the statement's exception.
    {"require_inside_throw",
     [] {
         // The line must come from the inner requirement. If the outer check took the way the
         // requirement leaves the body for an exception of the statement, it would add an entry of
         // its own and go on to NOT_REACHED.
         VARNO_CHECK_THROW(VARNO_REQUIRE(one == 2), std::runtime_error);
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test one == 2 failed [1 != 2]\n"},
    {"require_inside_no_throw",
     [] {
         // Here the mistake would show as a second entry claiming that the statement threw
         // something.
         VARNO_CHECK_NO_THROW(VARNO_REQUIRE(one == 2));
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test one == 2 failed [1 != 2]\n"},
    {"require_inside_any_throw",
     [] {
         // The most telling of the three: a check content with any exception would pass on the
         // failed requirement and let the case continue.
         VARNO_CHECK_ANY_THROW(VARNO_REQUIRE(one == 2));
         NOT_REACHED;
     },
     "@ fatal error in \"t\": critical test one == 2 failed [1 != 2]\n"},
};

// The prefix Expressions keeps these tests apart from those of the first table, which run through
// the same macro_table body.
INSTANTIATE_TEST_SUITE_P(Expressions, macro_table, ::testing::ValuesIn(expression_rows),
                         [](::testing::TestParamInfo<macro_row> const& info) {
                             return std::string(info.param.name);
                         });

// The CHECK and the WARN meet the same unexpected type, yet one "assertion fail" is expected,
// since a foreign exception follows the same counting rule as other failures of its level.
TEST_F(macros_test, ExceptionOfAnotherTypeIsCountedAsAFailedCheck)
{
    varno_test_support::run_in_test_case("t", [] {
        VARNO_CHECK_THROW(throws_int(), std::runtime_error);
        VARNO_WARN_THROW(throws_int(), std::runtime_error); // a failed warning is not counted
    });
    std::vector<std::string> const expected{"start 1", "unit_start case:t", "assertion fail",
                                            "unit_finish case:t", "finish"};
    EXPECT_EQ(m_observer.texts(), expected);
}

// The total of 9 comes from one call in each of the first four checks, two in the NE check and one
// in each of the last three. A macro that evaluated an operand again to print it, or broke the
// short circuit, would raise the count.
TEST_F(macros_test, DecomposedOperandsAreEvaluatedOnce)
{
    int n = 0;
    auto next = [&n] { return ++n; };
    varno_test_support::run_in_test_case("t", [&] {
        VARNO_CHECK(next() == 100);
        VARNO_CHECK(next());
        VARNO_CHECK_FALSE(next() < 100);
        VARNO_CHECK(next() == 1 && next() == 100); // the second operand is not evaluated
        // The order in which the two operands are evaluated does not matter here: 5 against 5
        // fails and 6 against 4 passes, but both use up two numbers.
        VARNO_CHECK_NE(next(), next() - 1);
        VARNO_CHECK_LT(next(), 0);
        // By now next() returns 8, so the text "8" differs from "0" and the failure path, which
        // prints the message, runs without evaluating the statement again.
        VARNO_CHECK_THROW_MESSAGE(throw std::runtime_error(std::to_string(next())), std::runtime_error, "0");
        VARNO_CHECK_ANY_THROW(next());
    });
    EXPECT_EQ(n, 9);
}

// Seven checks with one call each, two calls in the predicate and one in the collections make 10.
// Most of the checks fail on purpose, because printing the values is where a second evaluation
// would creep in.
TEST_F(macros_test, EveryOperandIsEvaluatedOnce)
{
    int n = 0;
    auto next = [&n] { return ++n; };
    std::vector<int> const ones{1};
    varno_test_support::run_in_test_case("t", [&] {
        VARNO_CHECK(next() > 0);
        // The message reads n without changing it, so only the condition counts towards the total.
        VARNO_CHECK_MESSAGE(next() > 100, "n " << n);
        VARNO_CHECK_EQUAL(next(), 100);
        VARNO_CHECK_EQUAL(100, next());
        VARNO_CHECK_CLOSE(next(), 1000, 1);
        VARNO_CHECK_SMALL(next(), 1);
        VARNO_CHECK_BITWISE_EQUAL(next(), 0);
        // The arguments are 8 and 9 in some order, so one of them is even and the predicate fails;
        // its argument list must then be printed from the values already taken.
        VARNO_CHECK_PREDICATE(both_odd, (next(), next()));
        // Multiplying by 0 keeps the iterator at the start of the range, whatever number next()
        // returns, while the call itself is still counted.
        VARNO_CHECK_EQUAL_COLLECTIONS(ones.begin() + next() * 0, ones.end(), ones.begin(), ones.end());
    });
    EXPECT_EQ(n, 10);
}

// Counts how often the log formats it.
struct counted {
    int value;
    // Static, so that formatting a copy of an operand counts too. The test below sets it to zero
    // before each row.
    static int s_formatted;
};
int counted::s_formatted = 0;
bool operator==(counted a, counted b)
{
    return a.value == b.value;
}
// The same comparison as a plain function, which the PREDICATE macros can take by name.
bool same(counted a, counted b)
{
    return a == b;
}
// The counter goes up here and nowhere else; comparing values leaves it alone, so the count shows
// purely what the log has written out.
std::ostream& operator<<(std::ostream& os, counted c)
{
    ++counted::s_formatted;
    return os << "#" << c.value;
}

// Passed comparisons format nothing even when passes are shown, because their line holds source
// text only. A passed MESSAGE check formats its message once, as that message is the line. A
// checkpoint is formatted even at log_nothing.
TEST_F(macros_test, ValuesAreFormattedOnlyWhenTheEntryIsShown)
{
    struct row {
        char const* name;
        log_level threshold;
        std::function<void()> body;
        // The expected number of calls to operator<<: 2 where both operands are shown, 1 where a
        // message or checkpoint is built, 0 where no value is written.
        int formatted;
    };
    counted const a{1};
    counted const b{2};
    // The lists agree at position 0 and differ at position 1, so a shown failure formats just the
    // values 2 and 3. Formatting the equal pair as well would give 4.
    counted const list_a[] = {{1}, {2}};
    counted const list_b[] = {{1}, {3}};
    row const rows[] = {
        {"passed equal, default threshold", log_all_errors, [&] { VARNO_CHECK_EQUAL(a, a); }, 0},
        {"passed equal, passes shown", log_successful_tests, [&] { VARNO_CHECK_EQUAL(a, a); }, 0},
        {"failed warning, default threshold", log_all_errors, [&] { VARNO_WARN_EQUAL(a, b); }, 0},
        {"failed check, default threshold", log_all_errors, [&] { VARNO_CHECK_EQUAL(a, b); }, 2},
        {"failed check, fatal threshold", log_fatal_errors, [&] { VARNO_CHECK_EQUAL(a, b); }, 0},
        {"failed warning, warnings shown", log_warnings, [&] { VARNO_WARN_EQUAL(a, b); }, 2},
        {"message of a pass, default threshold", log_all_errors, [&] { VARNO_CHECK_MESSAGE(true, a); }, 0},
        {"message of a pass, passes shown", log_successful_tests, [&] { VARNO_CHECK_MESSAGE(true, a); }, 1},
        {"message of a failed warning", log_all_errors, [&] { VARNO_WARN_MESSAGE(false, a); }, 0},
        {"message of a failed check", log_all_errors, [&] { VARNO_CHECK_MESSAGE(false, a); }, 1},
        {"message entry, default threshold", log_all_errors, [&] { VARNO_MESSAGE(a); }, 0},
        {"message entry, messages shown", log_messages, [&] { VARNO_MESSAGE(a); }, 1},
        {"error, fatal threshold", log_fatal_errors, [&] { VARNO_ERROR(a); }, 0},
        {"checkpoint, whatever the threshold", log_nothing, [&] { VARNO_CHECKPOINT(a); }, 1},
        {"failed predicate, warning hidden", log_all_errors, [&] { VARNO_WARN_PREDICATE(same, (a, b)); }, 0},
        {"failed predicate, shown", log_all_errors, [&] { VARNO_CHECK_PREDICATE(same, (a, b)); }, 2},
        {"passed predicate, passes shown", log_successful_tests, [&] { VARNO_CHECK_PREDICATE(same, (a, a)); },
         0},
        {"failed collections, warning hidden", log_all_errors,
         [&] { VARNO_WARN_EQUAL_COLLECTIONS(list_a, list_a + 2, list_b, list_b + 2); }, 0},
        {"failed collections, shown", log_all_errors,
         [&] { VARNO_CHECK_EQUAL_COLLECTIONS(list_a, list_a + 2, list_b, list_b + 2); }, 2},
    };
    for (row const& r : rows) {
        // Adds the row's name to a failure message, since all rows are checked by the same line.
        SCOPED_TRACE(r.name);
        unit_test_log.set_threshold_level(r.threshold);
        // The counter is static and would otherwise carry the calls of the previous row into this
        // one.
        counted::s_formatted = 0;
        varno_test_support::run_in_test_case("t", r.body);
        EXPECT_EQ(counted::s_formatted, r.formatted);
    }
}

// The branches have no braces on purpose. A macro that expanded to several statements, or to a
// bare if, would not compile here or would take the else for itself.
TEST_F(macros_test, MacrosAreSingleStatements)
{
    varno_test_support::run_in_test_case("t", [] {
        // The condition holds, so VARNO_CHECK(true) runs. Were the else bound wrongly, the EQUAL
        // check would run as well and leave a failure in the log.
        if (one == 1)
            VARNO_CHECK(true);
        else
            VARNO_CHECK_EQUAL(one, two);
        if (one == 2)
            VARNO_CHECK_MESSAGE(false, "no");
        else
            VARNO_CHECK_THROW(throws_boom(), std::runtime_error);
        if (one == 2)
            VARNO_CHECKPOINT("no");
        else
            VARNO_CHECK_NO_THROW(returns());
    });
    // Three passes at the default threshold write nothing, so any text here means that a branch
    // not meant to run was taken.
    EXPECT_EQ(m_output.str(), "");
    EXPECT_EQ(m_observer.texts().size(), 7u); // start, unit start, three passes, unit finish, finish
}

} // namespace
