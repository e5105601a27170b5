// Helpers for the log formatter tests: test units to name in events, and the entry and checkpoint
// records the log core hands a formatter.
#ifndef VARNO_TEST_SUPPORT_LOG_FORMATTER_RECORDS_HPP
#define VARNO_TEST_SUPPORT_LOG_FORMATTER_RECORDS_HPP

#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <cstddef>
#include <iosfwd>

namespace varno_test_support {

inline void empty_body() {}

// Units registered with the framework, which owns them.
inline varno::unit_test::test_suite& new_suite(varno::unit_test::const_string name)
{
    return *new varno::unit_test::test_suite(name);
}
inline varno::unit_test::test_case& new_case(varno::unit_test::const_string name)
{
    return *new varno::unit_test::test_case(name, varno::unit_test::callback0<>(&empty_body));
}

inline varno::unit_test::log_entry_data entry_at(varno::unit_test::const_string file, std::size_t line,
                                                 varno::unit_test::log_level lev)
{
    varno::unit_test::log_entry_data d;
    d.m_file.assign(file.begin(), file.end());
    d.m_line = line;
    d.m_level = lev;
    return d;
}

inline varno::unit_test::log_checkpoint_data checkpoint_at(varno::unit_test::const_string file, std::size_t line,
                                                           varno::unit_test::const_string message)
{
    varno::unit_test::log_checkpoint_data d;
    d.m_file.assign(file.begin(), file.end());
    d.m_line = line;
    d.m_message.assign(message.begin(), message.end());
    return d;
}

// One whole entry with a single value, as the log core writes it.
inline void write_entry(varno::unit_test::unit_test_log_formatter& f, std::ostream& out,
                        varno::unit_test::log_entry_data const& d,
                        varno::unit_test::unit_test_log_formatter::log_entry_types let,
                        varno::unit_test::const_string text)
{
    f.log_entry_start(out, d, let);
    f.log_entry_value(out, text);
    f.log_entry_finish(out);
}

} // namespace varno_test_support

#endif
