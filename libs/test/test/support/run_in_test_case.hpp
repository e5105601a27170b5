// Runs a piece of test code as the body of a real test case, so that whatever it calls sees that
// case as framework::current_test_case() (the log formats name it in their entries).
#ifndef VARNO_TEST_SUPPORT_RUN_IN_TEST_CASE_HPP
#define VARNO_TEST_SUPPORT_RUN_IN_TEST_CASE_HPP

#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <functional>

namespace varno_test_support {

// The case is registered with the framework, which owns it; the run has the observers the test
// registered (none unless it registered some).
inline void run_in_test_case(varno::unit_test::const_string name, std::function<void()> body)
{
    auto* tc = new varno::unit_test::test_case(name, varno::unit_test::callback0<>(std::move(body)));
    varno::unit_test::framework::run(tc);
}

} // namespace varno_test_support

#endif
