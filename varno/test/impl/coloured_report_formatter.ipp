// The plain report format for a terminal.
#ifndef VARNO_TEST_IMPL_COLOURED_REPORT_FORMATTER_IPP
#define VARNO_TEST_IMPL_COLOURED_REPORT_FORMATTER_IPP

#include <varno/test/output/coloured_report_formatter.hpp>

namespace varno {
namespace unit_test {
namespace output {

coloured_report_formatter::~coloured_report_formatter() = default;

void coloured_report_formatter::start_emphasis(std::ostream& ostr, text_emphasis what)
{
    start_colour(ostr, what);
}

void coloured_report_formatter::end_emphasis(std::ostream& ostr)
{
    end_colour(ostr);
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
