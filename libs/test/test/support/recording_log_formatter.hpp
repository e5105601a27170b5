// A log formatter that writes nothing and records every call it receives as one line of text,
// so a test can compare the whole sequence of calls the log core made.
#ifndef VARNO_TEST_SUPPORT_RECORDING_LOG_FORMATTER_HPP
#define VARNO_TEST_SUPPORT_RECORDING_LOG_FORMATTER_HPP

#include <varno/test/unit_test_log_formatter.hpp>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace varno_test_support {

// The record outlives the formatter: the log owns and deletes the formatter whenever another is
// installed, while the test keeps reading what was recorded.
struct log_call_record {
    std::vector<std::string> calls;
    // The stream each call was given, in the same order as `calls`.
    std::vector<std::ostream const*> streams;

    // The calls since the last take, which starts a new record.
    std::vector<std::string> take();
};

// Calls are recorded as:
//   log_start(N)  log_finish  log_build_info
//   unit_start(<type name> <name>)  unit_finish(<type name> <name>, <elapsed>)  unit_skipped(<type name>
//   <name>) exception(<explanation> | checkpoint <file>:<line> <message>)   (the checkpoint part only when
//   set) entry_start(<file>:<line>, <level>, <INFO|MESSAGE|WARNING|ERROR|FATAL_ERROR>) value(<text>)
//   context(<SCOPE|CHECKPOINT> <file>:<line> <message>)  entry_finish
class recording_log_formatter : public varno::unit_test::unit_test_log_formatter {
public:
    explicit recording_log_formatter(std::shared_ptr<log_call_record> record) : m_record(std::move(record)) {}
    ~recording_log_formatter() override;

    void log_start(std::ostream& output, varno::unit_test::counter_t test_cases_amount) override;
    void log_finish(std::ostream& output) override;
    void log_build_info(std::ostream& output) override;

    void test_unit_start(std::ostream& output, varno::unit_test::test_unit const& tu) override;
    void test_unit_finish(std::ostream& output, varno::unit_test::test_unit const& tu,
                          unsigned long elapsed) override;
    void test_unit_skipped(std::ostream& output, varno::unit_test::test_unit const& tu) override;

    void log_exception(std::ostream& output, varno::unit_test::log_checkpoint_data const& checkpoint_data,
                       varno::unit_test::const_string explanation) override;

    void log_entry_start(std::ostream& output, varno::unit_test::log_entry_data const& entry_data,
                         log_entry_types let) override;
    void log_entry_value(std::ostream& output, varno::unit_test::const_string value) override;
    void log_entry_context(std::ostream& output, varno::unit_test::log_context_data const& context) override;
    void log_entry_finish(std::ostream& output) override;

private:
    void record(std::ostream& output, std::string call);

    std::shared_ptr<log_call_record> m_record;
};

} // namespace varno_test_support

#endif
