// Skipping a test case at run time: the body (or a fixture's setup) decides that the case cannot
// run here, and ends it with a reason:
//
//     if (!network_available())
//         VARNO_TEST_SKIP("no network: " << interface_name);
//
// The case is then reported as skipped in every log and report and does not fail the run, unless
// it had already failed: a failure made before the skip is never hidden by it. The skip ends the
// body like a failed requirement, by an exception that the body must let through.
#ifndef VARNO_TEST_TEST_CASE_SKIP_HPP
#define VARNO_TEST_TEST_CASE_SKIP_HPP

#include <varno/test/detail/config.hpp>

#include <cwchar> // std::size_t, without the std::byte operators of <cstddef>
#include <ostream>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

using skip_reason_writer = void (*)(std::ostream& output, void const* state);

// Records the skip of the running test case (its reason written by `write`) and ends the body.
// Outside a test case it is a std::logic_error.
[[noreturn]] VARNO_TEST_DECL void skip_test_case(skip_reason_writer write, void const* state,
                                                 char const* file, std::size_t line);

template <typename Make>
[[noreturn]] void skip_test_case_with(Make const& make, char const* file, std::size_t line)
{
    skip_test_case(
        [](std::ostream& output, void const* state) { (*static_cast<Make const*>(state))(output); }, &make,
        file, line);
}

// A skip the run loop has not yet reported.
struct skip_request {
    std::string reason;
    std::string file;
    std::size_t line = 0;
};

// Whether the running test case has asked to be skipped (a case with sections then runs no further
// path).
VARNO_TEST_DECL bool skip_requested();

// Moves the pending skip into `request` and returns true, or returns false when there is none.
VARNO_TEST_DECL bool take_skip_request(skip_request& request);

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// Ends the running test case as skipped; the message may be a `<<` chain.
#define VARNO_TEST_SKIP(message)                                                                             \
    ::varno::unit_test::ut_detail::skip_test_case_with(                                                      \
        [&](::std::ostream& varno_skip_output) { varno_skip_output << message; }, __FILE__, __LINE__)

#endif
