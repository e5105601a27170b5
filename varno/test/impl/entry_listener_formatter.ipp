// A log formatter that hears only the log's entries and caught errors.
#ifndef VARNO_TEST_IMPL_ENTRY_LISTENER_FORMATTER_IPP
#define VARNO_TEST_IMPL_ENTRY_LISTENER_FORMATTER_IPP

#include <varno/test/detail/entry_listener_formatter.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

entry_listener_formatter::~entry_listener_formatter() = default;

void entry_listener_formatter::log_start(std::ostream&, counter_t) {}
void entry_listener_formatter::log_finish(std::ostream&) {}
void entry_listener_formatter::log_build_info(std::ostream&) {}
void entry_listener_formatter::test_unit_start(std::ostream&, test_unit const&) {}
void entry_listener_formatter::test_unit_finish(std::ostream&, test_unit const&, unsigned long) {}
void entry_listener_formatter::test_unit_skipped(std::ostream&, test_unit const&) {}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
