// The human-readable log format for a terminal: the same text, with its severity words coloured.
#ifndef VARNO_TEST_OUTPUT_COLOURED_LOG_FORMATTER_HPP
#define VARNO_TEST_OUTPUT_COLOURED_LOG_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>

namespace varno {
namespace unit_test {
namespace output {

class VARNO_TEST_DECL coloured_log_formatter : public compiler_log_formatter {
public:
    ~coloured_log_formatter() override;

protected:
    void start_emphasis(std::ostream& output, text_emphasis what) override;
    void end_emphasis(std::ostream& output) override;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
