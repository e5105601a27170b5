// The program's first file. Built in the single-file mode it compiles the whole library into the
// program; built against the shared library (VARNO_CONSUMER_LINKED) it is an ordinary test file.
#define VARNO_AUTO_TEST_MAIN "two files"
#if defined(VARNO_CONSUMER_LINKED)
#include <varno/test/unit_test.hpp>
#else
#include <varno/test/included/unit_test.hpp>
#endif

#include <stdexcept>

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK(1 + 1 == 2);
}

VARNO_AUTO_TEST_SUITE(group)

VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES(fails_as_expected, 1)
VARNO_AUTO_TEST_CASE(fails_as_expected)
{
    VARNO_CHECK_EQUAL(1 + 1, 3);
}

VARNO_AUTO_TEST_CASE(throws)
{
    VARNO_CHECKPOINT("about to throw");
    throw std::runtime_error("thrown on purpose");
}

VARNO_AUTO_TEST_SUITE_END()
