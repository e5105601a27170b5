// The human-readable log format: plain lines in the style of compiler diagnostics.
#ifndef VARNO_TEST_OUTPUT_COMPILER_LOG_FORMATTER_HPP
#define VARNO_TEST_OUTPUT_COMPILER_LOG_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/output/colour.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

#include <cstddef>
#include <iosfwd>

namespace varno {
namespace unit_test {
namespace output {

class VARNO_TEST_DECL compiler_log_formatter : public unit_test_log_formatter {
public:
    ~compiler_log_formatter() override;

    void log_start(std::ostream& output, counter_t test_cases_amount) override;
    void log_finish(std::ostream& output) override;
    void log_build_info(std::ostream& output) override;

    void test_unit_start(std::ostream& output, test_unit const& tu) override;
    void test_unit_finish(std::ostream& output, test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(std::ostream& output, test_unit const& tu) override;
    void test_case_skipped(std::ostream& output, test_unit const& tu, const_string reason, const_string file,
                           std::size_t line) override;

    void log_exception(std::ostream& output, log_checkpoint_data const& checkpoint_data,
                       const_string explanation) override;

    void log_entry_start(std::ostream& output, log_entry_data const& entry_data,
                         log_entry_types let) override;
    void log_entry_value(std::ostream& output, const_string value) override;
    void log_entry_context(std::ostream& output, log_context_data const& context) override;
    void log_entry_finish(std::ostream& output) override;

    void section_start(std::ostream& output, section_info const& section) override;
    void section_finish(std::ostream& output, section_info const& section) override;

protected:
    // Every located line goes through here, so a derived format can change the location style
    // alone.
    virtual void print_prefix(std::ostream& output, const_string file, std::size_t line);

    // Around the severity word of an entry or a caught error ("error", "fatal error", "warning"),
    // so that a derived format can mark it up without changing the text; nothing here.
    virtual void start_emphasis(std::ostream& output, text_emphasis what);
    virtual void end_emphasis(std::ostream& output);

private:
    // The severity word between the emphasis hooks, then " in ".
    void print_severity(std::ostream& output, text_emphasis severity, char const* word);
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
