// The human-readable log format for a terminal.
#ifndef VARNO_TEST_IMPL_COLOURED_LOG_FORMATTER_IPP
#define VARNO_TEST_IMPL_COLOURED_LOG_FORMATTER_IPP

#include <varno/test/output/coloured_log_formatter.hpp>

namespace varno {
namespace unit_test {
namespace output {

coloured_log_formatter::~coloured_log_formatter() = default;

void coloured_log_formatter::start_emphasis(std::ostream& output, text_emphasis what)
{
    start_colour(output, what);
}

void coloured_log_formatter::end_emphasis(std::ostream& output)
{
    end_colour(output);
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
