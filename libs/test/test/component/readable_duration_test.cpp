// Component tests of readable wall times: three significant digits in the largest unit that
// keeps the number at least 1.
#include <varno/test/utils/readable_duration.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varno::unit_test::readable_duration;

TEST(ReadableDuration, ThreeSignificantDigitsInTheLargestFittingUnit)
{
    struct {
        double seconds;
        char const* text;
    } const cases[] = {
        {0, "0 us"},           {-1, "0 us"},          {std::nan(""), "0 us"},  {4e-7, "0 us"},
        {5e-6, "5 us"},        {999.4e-6, "999 us"},  {999.6e-6, "1.00 ms"}, {1.234e-3, "1.23 ms"},
        {9.996e-3, "10.0 ms"}, {12.34e-3, "12.3 ms"}, {99.96e-3, "100 ms"},  {999.4e-3, "999 ms"},
        {999.6e-3, "1.00 s"},  {1.25, "1.25 s"},      {12.5, "12.5 s"},      {3600, "3600 s"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(readable_duration(c.seconds), c.text) << c.seconds;
}

} // namespace
