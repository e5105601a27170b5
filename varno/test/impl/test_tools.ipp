// The assertion engine: turns one check's outcome into an observer notification, a log entry
// worded by its level and kind, and for a failed requirement the end of the test case.
#include <varno/test/test_tools.hpp>

#include <varno/test/detail/log_level.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_log.hpp>

#include <cstdarg>
#include <cstring>
#include <cwchar>

namespace varno {
namespace test_tools {
namespace tt_detail {

namespace {

using unit_test::log_level;
using unit_test::unit_test_log;
namespace log = unit_test::log;

// The entry level and the two texts that frame most entries, by the level the check ends at.
struct level_texts {
    log_level level;
    const_string prefix;
    const_string suffix;
};

level_texts const& texts_of(tool_level tl)
{
    static level_texts const table[] = {
        {unit_test::log_warnings, "condition ", " is not satisfied"},
        {unit_test::log_all_errors, "check ", " failed"},
        {unit_test::log_fatal_errors, "critical test ", " failed"},
        {unit_test::log_successful_tests, "check ", " passed"},
    };
    // A level outside the enumeration (a caller's cast) must not read past the table.
    return tl >= WARN && tl <= PASS ? table[tl] : table[CHECK];
}

log_level entry_level(tool_level tl, check_type ct)
{
    return ct == MSG_ONLY ? unit_test::log_messages : texts_of(tl).level;
}

bool is_known(check_type ct)
{
    return ct >= CHECK_PRED && ct <= CHECK_EQUAL_COLL;
}

// The variadic texts of a check, read in order from a C variadic list; restart() reads them
// again from the first.
class va_texts {
public:
    explicit va_texts(va_list& args) : m_origin(args) { va_copy(m_current, m_origin); }
    ~va_texts() { va_end(m_current); }
    va_texts(va_texts const&) = delete;
    va_texts& operator=(va_texts const&) = delete;

    void restart()
    {
        va_end(m_current);
        va_copy(m_current, m_origin);
    }
    const_string next() { return const_string(va_arg(m_current, char const*)); }

private:
    va_list& m_origin;
    va_list m_current;
};

// The same texts read from an array.
class array_texts {
public:
    explicit array_texts(char const* const* args) : m_args(args), m_next(0) {}

    void restart() { m_next = 0; }
    const_string next() { return const_string(m_args ? m_args[m_next++] : nullptr); }

private:
    char const* const* m_args;
    std::size_t m_next;
};

// The check's description: a caller's stream is read only when the entry needs its text.
class description {
public:
    explicit description(wrap_stringstream& stream) : m_stream(&stream) {}
    explicit description(const_string text) : m_stream(nullptr), m_text(text) {}

    const_string text() const { return m_stream ? const_string(m_stream->str()) : m_text; }

private:
    wrap_stringstream* m_stream;
    const_string m_text;
};

// Writes `count` texts separated by ", ", taking either the first (descriptions) or the second
// (values) text of each pair.
template <typename Texts> void write_pairs(Texts& args, std::size_t count, bool values)
{
    args.restart();
    for (std::size_t i = 0; i < count; ++i) {
        const_string const descr = args.next();
        const_string const value = args.next();
        if (i > 0)
            unit_test_log << const_string(", ");
        unit_test_log << (values ? value : descr);
    }
}

// Writes the entry text of kind `ct`. Nothing is composed when the log would not show the entry:
// its values would be filtered anyway.
template <typename Texts>
void write_entry_text(predicate_result const& pr, description const& descr, tool_level tl, check_type ct,
                      std::size_t num_of_args, Texts& args)
{
    level_texts const& lt = texts_of(tl);
    bool const passed = tl == PASS;
    switch (ct) {
    case CHECK_PRED:
        unit_test_log << lt.prefix << descr.text() << lt.suffix;
        break;
    case CHECK_MSG:
        if (passed)
            unit_test_log << lt.prefix << const_string("'") << descr.text() << const_string("'") << lt.suffix;
        else
            unit_test_log << descr.text();
        break;
    case CHECK_EQUAL: {
        const_string const arg1_descr = args.next();
        const_string const arg1_val = args.next();
        const_string const arg2_descr = args.next();
        const_string const arg2_val = args.next();
        unit_test_log << lt.prefix << arg1_descr << const_string(" == ") << arg2_descr << lt.suffix;
        if (!passed)
            unit_test_log << const_string(" [") << arg1_val << const_string(" != ") << arg2_val
                          << const_string("]");
        break;
    }
    case CHECK_CLOSE: {
        const_string const arg1_descr = args.next();
        const_string const arg1_val = args.next();
        const_string const arg2_descr = args.next();
        const_string const arg2_val = args.next();
        args.next(); // the tolerance's description is not shown
        const_string const toler_val = args.next();
        unit_test_log << const_string("difference between ") << arg1_descr << const_string("{") << arg1_val
                      << const_string("}") << const_string(" and ") << arg2_descr << const_string("{")
                      << arg2_val << const_string("}")
                      << const_string(passed ? " doesn't exceed " : " exceeds ") << toler_val
                      << const_string("%");
        break;
    }
    case CHECK_SMALL: {
        const_string const arg1_descr = args.next();
        const_string const arg1_val = args.next();
        args.next(); // the tolerance's description is not shown
        const_string const toler_val = args.next();
        unit_test_log << const_string("absolute value of ") << arg1_descr << const_string("{") << arg1_val
                      << const_string("}") << const_string(passed ? " doesn't exceed " : " exceeds ")
                      << toler_val;
        break;
    }
    case CHECK_BITWISE_EQUAL: {
        const_string const left_descr = args.next();
        const_string const right_descr = args.next();
        unit_test_log << lt.prefix << left_descr << const_string(" =.= ") << right_descr << lt.suffix;
        break;
    }
    case MSG_ONLY:
        unit_test_log << descr.text();
        break;
    case CHECK_PRED_WITH_ARGS:
        unit_test_log << lt.prefix << descr.text() << const_string("( ");
        write_pairs(args, num_of_args, false);
        unit_test_log << const_string(" )") << lt.suffix;
        if (!passed) {
            unit_test_log << const_string(" for ( ");
            write_pairs(args, num_of_args, true);
            unit_test_log << const_string(" )");
        }
        break;
    case CHECK_EQUAL_COLL: {
        const_string const left_begin_descr = args.next();
        const_string const left_end_descr = args.next();
        const_string const right_begin_descr = args.next();
        const_string const right_end_descr = args.next();
        unit_test_log << lt.prefix << const_string("{ ") << left_begin_descr << const_string(", ")
                      << left_end_descr << const_string(" } == { ") << right_begin_descr << const_string(", ")
                      << right_end_descr << const_string(" }") << lt.suffix;
        break;
    }
    case SET_CHECKPOINT:
        break;
    }

    if (ct != MSG_ONLY && !pr.has_empty_message())
        unit_test_log << const_string(". ") << pr.message();
}

// Everything but the abort; returns true when the check failed at the require level, so that the
// caller ends its variadic list before throwing.
template <typename Texts>
bool report_check(predicate_result const& pr, description const& descr, const_string file_name,
                  std::size_t line_num, tool_level tl, check_type ct, std::size_t num_of_args, Texts& args)
{
    if (pr.p_predicate_value)
        tl = PASS;

    if (tl == PASS)
        unit_test::framework::assertion_result(true);
    else if (tl == CHECK || tl == REQUIRE)
        unit_test::framework::assertion_result(false);

    if (ct == SET_CHECKPOINT) {
        unit_test_log << log::file(file_name) << log::line(line_num) << log::checkpoint(descr.text());
    } else if (is_known(ct)) {
        log_level const level = entry_level(tl, ct);
        unit_test_log << log::begin() << log::file(file_name) << log::line(line_num) << level;
        if (unit_test_log.will_log(level))
            write_entry_text(pr, descr, tl, ct, num_of_args, args);
        unit_test_log << log::end();
    }

    return tl == REQUIRE;
}

[[noreturn]] void abort_test_case()
{
    unit_test::framework::test_unit_aborted();
    throw execution_aborted();
}

} // namespace

void check_impl(predicate_result const& pr, wrap_stringstream& check_descr, const_string file_name,
                std::size_t line_num, tool_level tl, check_type ct, std::size_t num_of_args, ...)
{
    bool aborts;
    {
        va_list args;
        va_start(args, num_of_args);
        {
            va_texts texts(args);
            aborts =
                report_check(pr, description(check_descr), file_name, line_num, tl, ct, num_of_args, texts);
        }
        va_end(args);
    }
    if (aborts)
        abort_test_case();
}

void check_impl_args(predicate_result const& pr, const_string check_descr, const_string file_name,
                     std::size_t line_num, tool_level tl, check_type ct, std::size_t num_of_args,
                     char const* const* args)
{
    array_texts texts(args);
    if (report_check(pr, description(check_descr), file_name, line_num, tl, ct, num_of_args, texts))
        abort_test_case();
}

bool entry_is_logged(bool passed, tool_level tl, check_type ct)
{
    if (ct == SET_CHECKPOINT)
        return true; // no entry, but the checkpoint's text always reaches the log
    return unit_test_log.will_log(entry_level(passed ? PASS : tl, ct));
}

bool report_unless_logged(predicate_result const& pr, const_string file_name, std::size_t line_num,
                          tool_level tl, check_type ct)
{
    if (entry_is_logged(pr.p_predicate_value, tl, ct))
        return false;
    check_impl_args(pr, const_string(), file_name, line_num, tl, ct, 0, nullptr);
    return true;
}

predicate_result equal_impl(char const* left, char const* right)
{
    if (left && right)
        return std::strcmp(left, right) == 0;
    return !left && !right;
}

predicate_result equal_impl(wchar_t const* left, wchar_t const* right)
{
    if (left && right)
        return std::wcscmp(left, right) == 0;
    return !left && !right;
}

bool is_defined_impl(const_string symbol_name, const_string symbol_value)
{
    symbol_value.trim_left(2);
    return symbol_name != symbol_value;
}

} // namespace tt_detail
} // namespace test_tools
} // namespace varno
