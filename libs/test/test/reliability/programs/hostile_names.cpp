// A tree built by hand whose names hold what a CMake list, a CMake script, the run-test syntax or
// a shell reads as its own: brackets alone, backslashes, semicolons, commas, stars, a leading '!'
// or '@', a '/', quotes, blanks, the byte 0x01, and one name at two depths. Test discovery must
// give each case one CTest test that runs it alone.
#include <varno/test/unit_test.hpp>

#include <string>

using namespace varno::unit_test;

namespace {

void passes()
{
    VARNO_CHECK(true);
}

void add_cases(test_suite* suite, std::initializer_list<char const*> names)
{
    for (char const* name : names)
        suite->add(new test_case(name, &passes));
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("names");
    add_cases(master, {"lone]bracket", "lone[bracket", "back\\slash", "ends_with\\", "semi;colon", "comma,name",
                       "star*name", "starXname", "@at_start", "!bang_start", "with space",
                       "quote\"d $dollar #hash", "]=]closer", "a/b", "ctrl\x01" "byte"});
    test_suite* brackets = VARNO_TEST_SUITE("br]ck]ts");
    add_cases(brackets, {"inner[", "after"});
    test_suite* deep = VARNO_TEST_SUITE("de;ep\\");
    add_cases(deep, {"lone]bracket"});
    brackets->add(deep);
    master->add(brackets);
    add_cases(master, {"after", "last"});
    return master;
}
