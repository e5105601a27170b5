// Component tests of how the assertion tools show operands of any type: strings quoted and
// escaped, containers, pairs and tuples, optional and variant, pointers, character types, the
// placeholder for a type with no output, and the precedence of a test program's own forms.
#include <varno/test/detail/operand_texts.hpp>
#include <varno/test/print_log_value.hpp>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace shapes {

struct opaque {
    int v;
};

// Shown by an operator<< of its own.
struct streamed {
    int v;
};
std::ostream& operator<<(std::ostream& os, streamed const& s)
{
    return os << "streamed#" << s.v;
}

// Shown by a specialisation of print_log_value, though it also has an operator<<.
struct specialised {
    int v;
};
std::ostream& operator<<(std::ostream& os, specialised const&)
{
    return os << "not this";
}

// A range with an operator<< of its own: the operator wins over the element list.
struct own_range {
    std::vector<int> items{1, 2};
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};
std::ostream& operator<<(std::ostream& os, own_range const&)
{
    return os << "own range";
}

enum class colour { red = 7 };

struct nul_writer {};
std::ostream& operator<<(std::ostream& os, nul_writer const&)
{
    return os.write("a\0b", 3);
}

} // namespace shapes

// The design's spelling and the earlier one both specialise the same template.
template <> struct varno::test_tools::tt_detail::print_log_value<shapes::specialised> {
    void operator()(std::ostream& os, shapes::specialised const& s) const { os << "specialised#" << s.v; }
};
template <> struct varno::test_tools::print_log_value<std::string_view> {
    void operator()(std::ostream& os, std::string_view s) const { os << "view of " << s.size(); }
};

namespace {

using varno::test_tools::tt_detail::operand_texts;
using varno::test_tools::tt_detail::print_operand;

template <typename T> std::string operand(T const& t)
{
    std::ostringstream out;
    print_operand(out, t);
    return out.str();
}

int free_function()
{
    return 0;
}

struct form_row {
    char const* name;
    std::function<std::string()> shown;
    std::string expected;
};

TEST(operand_forms, EveryKindOfValue)
{
    std::vector<int> long_vector;
    for (int i = 0; i < 40; ++i)
        long_vector.push_back(i);
    std::string long_expected = "{";
    for (int i = 0; i < 32; ++i)
        long_expected += (i ? ", " : "") + std::to_string(i);
    long_expected += ", ... and 8 more}";

    int const three[3] = {7, 8, 9};
    int target = 5;
    int* null_int = nullptr;

    form_row const rows[] = {
        // Strings: quoted, with what would hide or split a log line escaped.
        {"std::string", [] { return operand(std::string("abc ")); }, "\"abc \""},
        {"escapes", [] { return operand(std::string("q\"b\\n\nt\tr\r\x01\x7f")); },
         "\"q\\\"b\\\\n\\nt\\tr\\r\\x01\\x7f\""},
        {"NUL inside", [] { return operand(std::string("before\0after", 12)); }, "\"before\\0after\""},
        {"UTF-8 kept", [] { return operand(std::string("caf\xc3\xa9")); }, "\"caf\xc3\xa9\""},
        {"C string", [] { return operand(static_cast<char const*>("x\ny")); }, "\"x\\ny\""},
        {"null C string", [] { return operand(static_cast<char const*>(nullptr)); }, "null string"},
        {"char array", [] { return operand("lit"); }, "\"lit\""},
        {"std::wstring", [] { return operand(std::wstring(L"h\u00e9\n")); }, "\"h\xc3\xa9\\n\""},
        {"wide C string", [] { return operand(L"w"); }, "\"w\""},
        // Containers and ranges, nested, and cut after 32 elements.
        {"vector",
         [] {
             return operand(std::vector<int>{1, 2, 3});
         },
         "{1, 2, 3}"},
        {"empty vector", [] { return operand(std::vector<int>()); }, "{}"},
        {"nested",
         [] {
             return operand(std::vector<std::vector<int>>{{1}, {2, 3}, {}});
         },
         "{{1}, {2, 3}, {}}"},
        {"strings inside",
         [] {
             return operand(std::list<std::string>{"a", "b c"});
         },
         "{\"a\", \"b c\"}"},
        {"set",
         [] {
             return operand(std::set<char>{'b', 'a'});
         },
         "{'a', 'b'}"},
        {"map",
         [] {
             return operand(std::map<int, std::string>{{1, "one"}, {2, "two"}});
         },
         "{{1, \"one\"}, {2, \"two\"}}"},
        {"std::array",
         [] {
             return operand(std::array<int, 2>{{4, 5}});
         },
         "{4, 5}"},
        {"C array of ints", [&] { return operand(three); }, "{7, 8, 9}"},
        {"cut with a count", [&] { return operand(long_vector); }, long_expected},
        // Pairs and tuples.
        {"pair", [] { return operand(std::make_pair(1, std::string("a"))); }, "{1, \"a\"}"},
        {"tuple", [] { return operand(std::make_tuple(1, 2.5, 'c')); }, "{1, 2.5, 'c'}"},
        {"empty tuple", [] { return operand(std::tuple<>()); }, "{}"},
        // optional and variant.
        {"optional", [] { return operand(std::optional<int>(3)); }, "3"},
        {"nullopt", [] { return operand(std::optional<int>()); }, "nullopt"},
        {"optional string", [] { return operand(std::optional<std::string>("s")); }, "\"s\""},
        {"variant", [] { return operand(std::variant<int, std::string>("v")); }, "\"v\""},
        {"variant int", [] { return operand(std::variant<int, std::string>(4)); }, "4"},
        // Pointers.
        {"nullptr", [] { return operand(nullptr); }, "nullptr"},
        {"null pointer", [&] { return operand(null_int); }, "nullptr"},
        {"pointer", [&] { return operand(&target).substr(0, 2); }, "0x"},
        {"empty unique_ptr", [] { return operand(std::unique_ptr<int>()); }, "nullptr"},
        {"shared_ptr", [&] { return operand(std::shared_ptr<int>(&target, [](int*) {})).substr(0, 2); },
         "0x"},
        {"function pointer", [] { return operand(&free_function).substr(0, 2); }, "0x"},
        // Enumerations and characters.
        {"scoped enumeration", [] { return operand(shapes::colour::red); }, "7"},
        {"char", [] { return operand('A'); }, "'A'"},
        {"control char", [] { return operand('\n'); }, "0xa"},
        {"wide char", [] { return operand(L'\u00e9'); }, "'\xc3\xa9'"},
        {"char32_t", [] { return operand(U'\U0001F600'); }, "'\xf0\x9f\x98\x80'"},
        {"char16_t control", [] { return operand(u'\t'); }, "0x9"},
        // A type with no output at all, and the forms of a test program.
        {"unprintable", [] { return operand(shapes::opaque{1}); }, "<unprintable shapes::opaque>"},
        {"unprintable inside", [] { return operand(std::vector<shapes::opaque>(1)); },
         "{<unprintable shapes::opaque>}"},
        {"operator<<", [] { return operand(shapes::streamed{2}); }, "streamed#2"},
        {"specialisation wins over operator<<", [] { return operand(shapes::specialised{3}); },
         "specialised#3"},
        {"specialisation wins over quoting", [] { return operand(std::string_view("abc")); }, "view of 3"},
        {"operator<< wins over the range", [] { return operand(shapes::own_range()); }, "own range"},
        {"streamed inside a container",
         [] {
             return operand(std::vector<shapes::streamed>{{1}, {2}});
         },
         "{streamed#1, streamed#2}"},
    };
    for (form_row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.shown(), row.expected);
    }
}

// print_log_value<char const*> keeps its own form: the plain string.
TEST(operand_forms, CStringFormOfPrintLogValueIsUnquoted)
{
    std::ostringstream out;
    varno::test_tools::tt_detail::print_log_value<char const*>()(out, "a b");
    varno::test_tools::print_log_value<std::string>()(out, std::string(" c"));
    EXPECT_EQ(out.str(), "a b c");
}

// A long double keeps the digits that tell it from its neighbour.
TEST(operand_forms, LongDoubleShowsRoundTripDigits)
{
    EXPECT_EQ(operand(1.0L + 1e-18L), "1.000000000000000001");
    EXPECT_EQ(operand(1.0L), "1");
}

// An operand whose own << writes a NUL keeps it and what follows it.
TEST(operand_forms, OperandTextsKeepANulThatAValueWrote)
{
    operand_texts values;
    values << shapes::nul_writer() << 2;
    EXPECT_EQ(std::string(values.text(0).begin(), values.text(0).end()), std::string("a\0b", 3));
    EXPECT_EQ(std::string(values.text(1).begin(), values.text(1).end()), "2");
    EXPECT_TRUE(values.text(2).is_empty()); // beyond the values given
}

} // namespace
