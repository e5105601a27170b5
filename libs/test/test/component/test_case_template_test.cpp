// The names of typed test cases: the declaration with each type as the macro's arguments write
// it, cut at the commas outside brackets, and the compiler's name when the text cannot be cut.
#include <varno/test/test_case_template.hpp>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <typeinfo>

namespace {

using varno::unit_test::ut_detail::type_name;
using varno::unit_test::ut_detail::typed_case_name;

struct name_case {
    char const* what;
    char const* type_list; // the preprocessor's text of the type arguments
    std::size_t count;     // how many types the template got
    std::size_t index;
    std::string expected; // with TYPE for the compiler's name of int
};

std::ostream& operator<<(std::ostream& os, name_case const& c)
{
    return os << c.what;
}

name_case const name_cases[] = {
    {"a single type", "int", 1, 0, "m<int>"},
    {"the last of several", "int, long, double", 3, 2, "m<double>"},
    {"a comma inside angle brackets stays", "int, std::map<int, int>", 2, 1, "m<std::map<int, int>>"},
    {"as written, without blanks", "std::pair<int,int>, char", 2, 0, "m<std::pair<int,int>>"},
    {"nested brackets closed together", "std::vector<std::vector<int>>, int", 2, 1, "m<int>"},
    {"parentheses and braces hold commas too", "decltype(f(1, 2)), std::array<int, (1, 2)>", 2, 1,
     "m<std::array<int, (1, 2)>>"},
    {"a type with blanks of its own", "unsigned char, long long", 2, 1, "m<long long>"},
    {"a list that names fewer types than the template got (a macro of several types)", "my_types", 2, 0,
     "m<TYPE>"},
    {"brackets that do not balance", "std::integral_constant<bool, 1 < 2>, int", 2, 1, "m<TYPE>"},
    {"a closing bracket first", "a > b, int", 2, 1, "m<TYPE>"},
    {"an empty piece", "int, , long", 3, 0, "m<TYPE>"},
};

class TypedCaseName : public ::testing::TestWithParam<name_case> {};

TEST_P(TypedCaseName, NamesTheDeclarationAndTheType)
{
    name_case const& c = GetParam();
    std::string expected = c.expected;
    std::size_t const at = expected.find("TYPE");
    if (at != std::string::npos)
        expected.replace(at, 4, type_name(typeid(int)));
    EXPECT_EQ(typed_case_name("m", c.type_list, c.index, c.count, typeid(int)), expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, TypedCaseName, ::testing::ValuesIn(name_cases));

} // namespace
