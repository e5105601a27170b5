// What the log and report formats word alike: the running test case's name, a quoted name,
// the element name of a test unit and the word for a unit's result. An engine header, used by
// the formatters only, so that each text is written in one place.
#ifndef VARNO_TEST_DETAIL_OUTPUT_HELPERS_HPP
#define VARNO_TEST_DETAIL_OUTPUT_HELPERS_HPP

#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {

class test_unit;
class test_results;

namespace output {

// The running test case's name. An entry or a caught error can be written while no test case
// runs (a check in the tree-building function or in a static initialiser); it is then named by
// an empty name rather than failing the program.
const_string current_test_case_name();

// A double-quote character, the name, and another.
void print_quoted(std::ostream& output, const_string name);

// The XML element of a test unit: "TestCase" or "TestSuite".
char const* unit_element_name(test_unit const& tu);

// The result of a unit as the reports word it: "passed", "skipped", "aborted" or "failed".
char const* result_word(test_results const& tr);

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
