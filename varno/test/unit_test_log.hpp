// The test log: an observer of the run and a stream-like sink of entries, filtered by one
// threshold level and written by the current log formatter.
#ifndef VARNO_TEST_UNIT_TEST_LOG_HPP
#define VARNO_TEST_UNIT_TEST_LOG_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/events.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/trivial_singleton.hpp>

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace varno {
namespace unit_test {

class unit_test_log_formatter;
struct log_checkpoint_data;
struct section_info;

namespace log {

struct begin {};
struct end {};

struct file {
    explicit file(const_string fn) : m_file_name(fn) {}
    const_string m_file_name;
};

struct line {
    explicit line(std::size_t ln) : m_line_num(ln) {}
    std::size_t m_line_num;
};

struct checkpoint {
    explicit checkpoint(const_string message) : m_message(message) {}
    const_string m_message;
};

} // namespace log

namespace ut_detail {

// Ends the entry when the last temporary of an output chain is destroyed.
class VARNO_TEST_DECL entry_value_collector {
public:
    entry_value_collector() : m_last(true) {}
    entry_value_collector(entry_value_collector const& rhs) : m_last(true) { rhs.m_last = false; }
    ~entry_value_collector();

    entry_value_collector operator<<(const_string v) const;
    entry_value_collector operator<<(log::checkpoint const& cp) const;

private:
    mutable bool m_last;
};

// The last checkpoint the test code passed (empty message when none is set).
VARNO_TEST_DECL log_checkpoint_data const& last_checkpoint();

// The entry type a formatter is given for an entry at `lev`, and the level a caught error of
// `code` is logged at.
VARNO_TEST_DECL int entry_type_of(log_level lev);
VARNO_TEST_DECL log_level exception_level(int code);

// The context of a failure on this thread: its open scopes, outermost first, then the last
// checkpoint; what the log shows with a failure's entry.
VARNO_TEST_DECL std::vector<context_line> failure_context();

} // namespace ut_detail

// The log hears the run as a listener; its observer operations are what each event becomes.
class VARNO_TEST_DECL unit_test_log_t : public listening_observer, public singleton<unit_test_log_t> {
public:
    // test_observer interface
    void test_start(counter_t test_cases_amount) override;
    void test_finish() override;
    void test_aborted() override;
    void test_unit_start(test_unit const& tu) override;
    void test_unit_finish(test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(test_unit const& tu) override;
    // Written when the threshold admits messages.
    void test_case_skipped(test_unit const& tu, const_string reason, const_string file,
                           std::size_t line) override;
    void test_unit_aborted(test_unit const&) override;
    void assertion_result(bool passed) override;
    void exception_caught(execution_exception const& ex) override;

    // A section entered and left by the running test case; shown at the threshold of test unit
    // events.
    void section_start(section_info const& section);
    void section_finish(section_info const& section);

    // Configuration; the first three are ignored while an entry is in progress, so the
    // destination and format never change in the middle of an entry.
    // The stream's format flags, precision and width are snapshot here and put back before
    // each entry and test event is written, and when the stream is replaced.
    void set_stream(std::ostream& str);
    // invalid_log_level is ignored.
    void set_threshold_level(log_level lev);
    // True when the threshold admits test unit events, whose ends show the testing time.
    bool shows_test_unit_events() const;
    // CLF installs the human-readable format, anything else the XML format.
    void set_format(output_format log_format);
    // Takes ownership and deletes the previous formatter; a null pointer is ignored.
    void set_formatter(unit_test_log_formatter* the_formatter);

    // True when an entry at level `lev` would be written under the current threshold.
    bool will_log(log_level lev) const;

    // The events of every case, heard without a second dispatch.
    void on_unit_start(unit_start_event const& ev) override;
    void on_unit_finish(unit_finish_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;
    // Sections, which the observer interface has no operation for.
    void on_section_start(section_event const& ev) override;
    void on_section_finish(section_event const& ev) override;
    // The log measures nothing itself: the framework asks it whether unit events show.
    bool shows_unit_times() const override;

    // Entry protocol
    unit_test_log_t& operator<<(log::begin const&);
    unit_test_log_t& operator<<(log::end const&);
    unit_test_log_t& operator<<(log::file const&);
    unit_test_log_t& operator<<(log::line const&);
    unit_test_log_t& operator<<(log::checkpoint const&);
    unit_test_log_t& operator<<(log_level);
    unit_test_log_t& operator<<(const_string value);

    ut_detail::entry_value_collector operator()(log_level l);

    ~unit_test_log_t() override;

private:
    friend class singleton<unit_test_log_t>;
    unit_test_log_t() = default;
};

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_REFERENCE(unit_test_log_t, unit_test_log);

#endif
