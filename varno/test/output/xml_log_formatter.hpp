// The XML log format: one TestLog element whose children mirror the test tree.
#ifndef VARNO_TEST_OUTPUT_XML_LOG_FORMATTER_HPP
#define VARNO_TEST_OUTPUT_XML_LOG_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {
namespace output {

// Turns the events of a test run into nested XML elements, on a stream that the caller passes to
// each call. Start and finish calls have to pair up and nest, since an element must close inside
// its parent. Between calls the class itself keeps just the open entry's element name, so it can
// follow one entry at a time.
class VARNO_TEST_DECL xml_log_formatter : public unit_test_log_formatter {
public:
    ~xml_log_formatter() override;

    void log_start(std::ostream& ostr, counter_t test_cases_amount) override;
    // XML allows a single root, so the other elements belong between log_start and this call.
    void log_finish(std::ostream& ostr) override;
    void log_build_info(std::ostream& ostr) override;

    void test_unit_start(std::ostream& ostr, test_unit const& tu) override;
    void test_unit_finish(std::ostream& ostr, test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(std::ostream& ostr, test_unit const& tu) override;
    void test_case_skipped(std::ostream& ostr, test_unit const& tu, const_string reason, const_string file,
                           std::size_t line) override;

    void log_exception(std::ostream& ostr, log_checkpoint_data const& checkpoint_data,
                       const_string explanation) override;

    void log_entry_start(std::ostream& ostr, log_entry_data const& entry_data, log_entry_types let) override;
    void log_entry_value(std::ostream& ostr, const_string value) override;
    void log_entry_context(std::ostream& ostr, log_context_data const& context) override;
    // Receives no entry type, so the name to close has to come from m_curr_tag, set since
    // log_entry_start.
    void log_entry_finish(std::ostream& ostr) override;

    void section_start(std::ostream& ostr, section_info const& section) override;
    // The section is passed again, so nested sections need no stack here.
    void section_finish(std::ostream& ostr, section_info const& section) override;

private:
    // Element name of the entry in progress; empty when none.
    const_string m_curr_tag;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
