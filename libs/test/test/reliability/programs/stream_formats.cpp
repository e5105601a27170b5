// A test body that changes the formats of the standard streams the log and the report are
// written to (base, fill, width, flags): the library's output, the report included, must read as
// without them. The formats are put back only when the program exits, so that it still leaves
// the streams as it found them.
#define VARNO_AUTO_TEST_MAIN "stream formats"
#include <varno/test/unit_test.hpp>

#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace {

struct saved_format {
    std::ios_base::fmtflags flags;
    char fill;
};

saved_format s_out;
saved_format s_err;

void disturb(std::ostream& stream, saved_format& saved)
{
    saved = {stream.flags(), stream.fill()};
    stream << std::hex << std::uppercase << std::showbase << std::boolalpha << std::left << std::setfill('*');
    stream.width(30);
}

// Registered after the process state guard's check, so it runs before it.
void put_formats_back()
{
    std::cout.flags(s_out.flags);
    std::cout.fill(s_out.fill);
    std::cout.width(0);
    std::cerr.flags(s_err.flags);
    std::cerr.fill(s_err.fill);
    std::cerr.width(0);
}

} // namespace

VARNO_AUTO_TEST_CASE(changes_formats)
{
    disturb(std::cout, s_out);
    disturb(std::cerr, s_err);
    std::atexit(&put_formats_back);
    VARNO_CHECK_EQUAL(10, 11);
}

VARNO_AUTO_TEST_CASE(width_left_before_a_check)
{
    std::cout.width(25);
    std::cerr.width(25);
    VARNO_CHECK_EQUAL(12.5, 13);
    std::cout.width(25);
    std::cerr.width(25);
}

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK(true);
}
