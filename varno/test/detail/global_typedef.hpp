// Identifiers of test units, counters, and the shared enumerations of formats and report levels.
#ifndef VARNO_TEST_DETAIL_GLOBAL_TYPEDEF_HPP
#define VARNO_TEST_DETAIL_GLOBAL_TYPEDEF_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

namespace varno {
namespace unit_test {

using counter_t = unsigned long;

enum report_level : int {
    CONFIRMATION_REPORT = 0,
    SHORT_REPORT = 1,
    DETAILED_REPORT = 2,
    NO_REPORT = 3,
    INV_REPORT_LEVEL = 4
};

enum output_format : int { CLF = 0, XML = 1 };

// Each kind has its own bit, so tut_any is both together: 0x01 | 0x10 = 0x11.
enum test_unit_type : int { tut_case = 0x01, tut_suite = 0x10, tut_any = 0x11 };

using test_unit_id = unsigned long;

test_unit_id const INV_TEST_UNIT_ID = 0xFFFFFFFF;
test_unit_id const MAX_TEST_CASE_ID = 0xFFFFFFFE;
// Case ids start above the highest suite id, so the ranges never overlap and an id alone tells its
// kind.
test_unit_id const MIN_TEST_CASE_ID = 0x00010000;
test_unit_id const MAX_TEST_SUITE_ID = 0x0000FF00;
test_unit_id const MIN_TEST_SUITE_ID = 0x00000001;

inline test_unit_type test_id_2_unit_type(test_unit_id id)
{
    // A bit set in 16 to 31 means a case: 0x00010000 gives tut_case, while 0x0000FF00 masks to 0
    // and gives tut_suite. The range is not checked: INV_TEST_UNIT_ID comes back as tut_case and 0
    // as tut_suite.
    return (id & 0xFFFF0000) != 0 ? tut_case : tut_suite;
}

} // namespace unit_test
} // namespace varno

#endif
