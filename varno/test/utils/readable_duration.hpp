// A wall time as a person reads it: "850 us", "12.3 ms", "1.25 s", with three significant digits.
#ifndef VARNO_TEST_UTILS_READABLE_DURATION_HPP
#define VARNO_TEST_UTILS_READABLE_DURATION_HPP

#include <varno/test/detail/config.hpp>

#include <string>

namespace varno {
namespace unit_test {

// `seconds` is never negative in practice; a negative or not-a-number value reads as "0 us".
VARNO_TEST_DECL std::string readable_duration(double seconds);

} // namespace unit_test
} // namespace varno

#endif
