// Test bodies that set the standard output's fail bit, turn on its exceptions, or imbue the
// standard streams with a locale that groups digits: the log and the report must read exactly as
// they would without, and the program's own stream state must be as it left it. Run with the
// standard output on a full device or closed, the program must say so and fail.
#define VARNO_AUTO_TEST_MAIN "hostile_streams"
#include <varno/test/unit_test.hpp>

#include <ios>
#include <iostream>
#include <locale>
#include <string>

namespace {

struct digit_grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

std::locale grouping_locale()
{
    return std::locale(std::locale::classic(), new digit_grouping);
}

} // namespace

VARNO_AUTO_TEST_SUITE(in_the_log)

VARNO_AUTO_TEST_CASE(fail_bit_set)
{
    std::cout.setstate(std::ios_base::failbit);
    VARNO_ERROR("written although the program set the fail bit");
    bool const still_failed = std::cout.fail();
    std::cout.clear();
    VARNO_CHECK(still_failed);
}

VARNO_AUTO_TEST_CASE(exceptions_on)
{
    std::cout.exceptions(std::ios_base::badbit | std::ios_base::failbit);
    VARNO_ERROR("written although the program turned on exceptions");
    VARNO_CHECK(std::cout.exceptions() == (std::ios_base::badbit | std::ios_base::failbit));
    std::cout.exceptions(std::ios_base::goodbit);
}

VARNO_AUTO_TEST_CASE(grouped_digits)
{
    std::cout.imbue(grouping_locale());
    std::cerr.imbue(grouping_locale());
#line 12345
    VARNO_CHECK_EQUAL(12345, 12346);
    VARNO_CHECK(std::cout.getloc() != std::locale::classic());
}

VARNO_AUTO_TEST_SUITE_END()

// Enough failures for a count with four digits in the report.
VARNO_AUTO_TEST_SUITE(counts)

VARNO_AUTO_TEST_CASE(many_failures_grouped)
{
    std::cout.imbue(grouping_locale());
    std::cerr.imbue(grouping_locale());
    for (int i = 0; i < 1500; ++i)
        VARNO_CHECK(i < 0);
}

VARNO_AUTO_TEST_SUITE_END()

// Passes: only an output that cannot be written fails the run.
VARNO_AUTO_TEST_SUITE(quiet)

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
