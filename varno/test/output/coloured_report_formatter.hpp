// The plain report format for a terminal: the same text, with status words and the verdict
// coloured.
#ifndef VARNO_TEST_OUTPUT_COLOURED_REPORT_FORMATTER_HPP
#define VARNO_TEST_OUTPUT_COLOURED_REPORT_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/output/plain_report_formatter.hpp>

namespace varno {
namespace unit_test {
namespace output {

class VARNO_TEST_DECL coloured_report_formatter : public plain_report_formatter {
public:
    ~coloured_report_formatter() override;

protected:
    void start_emphasis(std::ostream& ostr, text_emphasis what) override;
    void end_emphasis(std::ostream& ostr) override;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
