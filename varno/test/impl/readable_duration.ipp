// A wall time as a person reads it.
#ifndef VARNO_TEST_IMPL_READABLE_DURATION_IPP
#define VARNO_TEST_IMPL_READABLE_DURATION_IPP

#include <varno/test/utils/readable_duration.hpp>


namespace varno {
namespace unit_test {

std::string readable_duration(double seconds)
{
    if (!(seconds > 0))
        return "0 us";

    // The largest unit in which the value rounds to at least 1, so it never reads "0.00" or
    // "1000 ms". The thresholds are those of rounding to three significant digits.
    double value = seconds * 1e6;
    char const* unit = "us";
    if (seconds >= 0.9995) {
        value = seconds;
        unit = "s";
    } else if (seconds >= 0.9995e-3) {
        value = seconds * 1e3;
        unit = "ms";
    }

    // Three significant digits; microseconds are whole numbers.
    int const decimals = (value >= 99.95 || unit[0] == 'u') ? 0 : value >= 9.995 ? 1 : 2;
    // Written by hand rather than by printf, whose decimal point follows the C locale.
    unsigned long const scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    unsigned long long const scaled = static_cast<unsigned long long>(value * double(scale) + 0.5);
    std::string text = std::to_string(scaled / scale);
    if (decimals > 0) {
        std::string fraction = std::to_string(scaled % scale);
        text += '.';
        text.append(std::size_t(decimals) - fraction.size(), '0');
        text += fraction;
    }
    text += ' ';
    text += unit;
    return text;
}

} // namespace unit_test
} // namespace varno

#endif
