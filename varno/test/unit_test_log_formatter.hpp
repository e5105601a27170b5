// The interface every log format implements, and the records of an entry and a checkpoint.
#ifndef VARNO_TEST_UNIT_TEST_LOG_FORMATTER_HPP
#define VARNO_TEST_UNIT_TEST_LOG_FORMATTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <cstddef>
#include <iosfwd>
#include <string>

namespace varno {
namespace unit_test {

class test_unit;
struct section_info;

struct VARNO_TEST_DECL log_entry_data {
    log_entry_data() { clear(); }

    std::string m_file;
    std::size_t m_line;
    log_level m_level;

    void clear()
    {
        m_file.clear();
        m_line = 0;
        m_level = log_nothing;
    }
};

struct VARNO_TEST_DECL log_checkpoint_data {
    log_checkpoint_data() : m_line(0) {}

    std::string m_file;
    std::size_t m_line;
    std::string m_message;

    void clear()
    {
        m_file.clear();
        m_message.clear();
        m_line = 0;
    }
};

// One line of the context of a failure: a scoped message open where the failure happened, or the
// last checkpoint passed before it. The texts are valid only during the call they are passed to.
struct VARNO_TEST_DECL log_context_data {
    enum context_kind { SCOPE = 0, CHECKPOINT = 1 };

    context_kind m_kind;
    const_string m_file;
    std::size_t m_line;
    const_string m_message;
};

class VARNO_TEST_DECL unit_test_log_formatter {
public:
    enum log_entry_types {
        VARNO_UTL_ET_INFO = 0,
        VARNO_UTL_ET_MESSAGE = 1,
        VARNO_UTL_ET_WARNING = 2,
        VARNO_UTL_ET_ERROR = 3,
        VARNO_UTL_ET_FATAL_ERROR = 4
    };

    virtual ~unit_test_log_formatter();

    virtual void log_start(std::ostream& output, counter_t test_cases_amount) = 0;
    virtual void log_finish(std::ostream& output) = 0;
    virtual void log_build_info(std::ostream& output) = 0;

    virtual void test_unit_start(std::ostream& output, test_unit const& tu) = 0;
    virtual void test_unit_finish(std::ostream& output, test_unit const& tu, unsigned long elapsed) = 0;
    virtual void test_unit_skipped(std::ostream& output, test_unit const& tu) = 0;
    // A test case that skipped itself at `file`(`line`), between its start and its finish. The
    // default writes what test_unit_skipped writes.
    virtual void test_case_skipped(std::ostream& output, test_unit const& tu, const_string reason,
                                   const_string file, std::size_t line);

    virtual void log_exception(std::ostream& output, log_checkpoint_data const& checkpoint_data,
                               const_string explanation) = 0;

    virtual void log_entry_start(std::ostream& output, log_entry_data const& entry_data,
                                 log_entry_types let) = 0;
    virtual void log_entry_value(std::ostream& output, const_string value) = 0;
    // For an entry of a failure (a warning, an error or a fatal error): called after its last
    // value and before log_entry_finish, once per open context scope, outermost first, then once
    // for the last checkpoint if there is one. The default shows nothing, so a formatter written
    // without it writes what it always did. The human-readable and XML logs show the checkpoint
    // with a caught error only (log_exception) and pass over it here; the JUnit and HTML outputs
    // keep it with the failure.
    virtual void log_entry_context(std::ostream& output, log_context_data const& context);
    virtual void log_entry_finish(std::ostream& output) = 0;

    // A section of the running test case entered and left on one run of its body; written where
    // test unit events are. A format that does not show sections need not override them.
    virtual void section_start(std::ostream& output, section_info const& section);
    virtual void section_finish(std::ostream& output, section_info const& section);
};

} // namespace unit_test
} // namespace varno

#endif
