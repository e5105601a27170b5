// A tree for the JSON listing that IDE test adapters read: suites at two depths, labels on a
// case, a suite and a generated set, disabled cases (one with a reason of two lines and quotes),
// data-driven and typed cases, and names as free text that JSON must escape: quotes, a
// backslash, a tab-free sentence with non-ASCII letters, and a byte that is not UTF-8.
#define VARNO_AUTO_TEST_MAIN "listing \"tree\""
#include <varno/test/data_test_case.hpp>
#include <varno/test/test_case_template.hpp>
#include <varno/test/unit_test.hpp>

#include <string>

VARNO_AUTO_TEST_CASE_LABELS(first, "fast", "smoke")
VARNO_AUTO_TEST_CASE(first)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE(outer)
VARNO_AUTO_TEST_SUITE_LABELS("database")

VARNO_AUTO_TEST_CASE(alpha)
{
    VARNO_CHECK(true);
}

VARNO_TEST("says \"hello\" to C:\\temp in caf\xc3\xa9 & <more>")
{
    VARNO_CHECK(true);
}

VARNO_TEST("ends in a byte that is not UTF-8 \xff")
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_CASE_DISABLED(waits, "the \"staging\" server\nis down")
VARNO_AUTO_TEST_CASE(waits)
{
    VARNO_CHECK(false);
}

VARNO_AUTO_TEST_SUITE(inner)

VARNO_AUTO_TEST_CASE_DISABLED(never_built, "")
VARNO_AUTO_TEST_CASE(never_built)
{
    VARNO_CHECK(false);
}

VARNO_AUTO_TEST_CASE(deep)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_CASE_LABELS(rows, "data")
VARNO_DATA_TEST_CASE(rows, x, {1, 2})
{
    VARNO_CHECK(x > 0);
}

VARNO_AUTO_TEST_CASE_TEMPLATE(typed, T, int, std::string)
{
    VARNO_CHECK(T() == T());
}
