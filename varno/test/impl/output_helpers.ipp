// The texts that the log and report formats share.
#ifndef VARNO_TEST_IMPL_OUTPUT_HELPERS_IPP
#define VARNO_TEST_IMPL_OUTPUT_HELPERS_IPP

#include <varno/test/detail/output_helpers.hpp>

#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace output {

const_string current_test_case_name()
{
    test_case const* tc = ut_detail::running_test_case();
    return tc == nullptr ? const_string() : const_string(tc->p_name.get());
}

void print_quoted(std::ostream& output, const_string name)
{
    output << '"' << name << '"';
}

char const* unit_element_name(test_unit const& tu)
{
    return tu.p_type == tut_case ? "TestCase" : "TestSuite";
}

char const* result_word(test_results const& tr)
{
    if (tr.passed())
        return "passed";
    if (tr.p_skipped)
        return "skipped";
    if (tr.p_aborted)
        return "aborted";
    return "failed";
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
