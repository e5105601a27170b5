// The assertion engine: turns one check's outcome into an observer notification, a log entry
// worded by its level and kind, and for a failed requirement the end of the test case. A check
// is reported under the report lock, so checks of several threads are counted and logged one
// at a time.
#ifndef VARNO_TEST_IMPL_TEST_TOOLS_IPP
#define VARNO_TEST_IMPL_TEST_TOOLS_IPP

#include <varno/test/test_tools.hpp>

#include <varno/test/detail/debugger_break.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/detail/report_lock.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/events.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log.hpp>

#include <cstdarg>
#include <cstring>
#include <new>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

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

// Every kind the engine writes an entry for. A switch without a default, so that a kind added to
// the enumeration and forgotten here is a compiler warning rather than a silently dropped entry.
bool is_known(check_type ct)
{
    switch (ct) {
    case CHECK_PRED:
    case CHECK_MSG:
    case CHECK_EQUAL:
    case CHECK_CLOSE:
    case CHECK_SMALL:
    case CHECK_BITWISE_EQUAL:
    case MSG_ONLY:
    case SET_CHECKPOINT:
    case CHECK_PRED_WITH_ARGS:
    case CHECK_EQUAL_COLL:
    case CHECK_EXPRESSION:
    case CHECK_THAT:
        return true;
    }
    return false;
}

// The positional texts of a check, read in order from a C variadic list.
class va_texts {
public:
    explicit va_texts(va_list& args) : m_args(args) {}
    const_string next() { return const_string(va_arg(m_args, char const*)); }

private:
    va_list& m_args;
};

// The same texts read from an array.
class array_texts {
public:
    explicit array_texts(char const* const* args) : m_args(args), m_next(0) {}
    const_string next() { return const_string(m_args ? m_args[m_next++] : nullptr); }

private:
    char const* const* m_args;
    std::size_t m_next;
};

// Room for the operands read from positional texts: a few in place, more on the heap.
class operand_buffer {
public:
    operand_text* take(std::size_t count)
    {
        if (count <= in_place)
            return m_in_place;
        m_heap.reset(new operand_text[count]);
        return m_heap.get();
    }

private:
    static std::size_t const in_place = 8;
    operand_text m_in_place[in_place];
    std::unique_ptr<operand_text[]> m_heap;
};

// Reads the positional texts of kind `ct` (the calling protocol of check_impl) into arguments by
// role, each text once and in order.
template <typename Texts>
check_args decode_positional(check_type ct, std::size_t num_of_args, Texts& texts, operand_buffer& buffer)
{
    check_args args{ct, const_string(), nullptr, 0, const_string()};
    auto read = [&](std::size_t count, bool with_values) {
        operand_text* const operands = buffer.take(count);
        for (std::size_t i = 0; i < count; ++i) {
            operands[i].descr = texts.next();
            if (with_values)
                operands[i].value = texts.next();
        }
        args.operands = operands;
        args.operand_count = count;
    };
    switch (ct) {
    case CHECK_EQUAL:
    case CHECK_SMALL:
        read(2, true);
        break;
    case CHECK_CLOSE:
        read(3, true);
        break;
    case CHECK_BITWISE_EQUAL:
        read(2, false);
        break;
    case CHECK_EQUAL_COLL:
        read(4, false);
        break;
    case CHECK_PRED_WITH_ARGS:
        read(num_of_args, true);
        break;
    case CHECK_EXPRESSION: {
        std::size_t const values = num_of_args < 2 ? num_of_args : 2;
        operand_text* const operands = buffer.take(values);
        if (values > 0)
            operands[0].value = texts.next();
        if (values > 1) {
            args.relation = texts.next();
            operands[1].value = texts.next();
        }
        args.operands = operands;
        args.operand_count = values;
        break;
    }
    case CHECK_THAT: {
        operand_text* const operands = buffer.take(1);
        operands[0].value = texts.next();
        args.relation = texts.next();
        args.operands = operands;
        args.operand_count = args.relation.is_empty() && operands[0].value.is_empty() ? 0 : 1;
        break;
    }
    case CHECK_PRED:
    case CHECK_MSG:
    case MSG_ONLY:
    case SET_CHECKPOINT:
        break;
    }
    return args;
}

// The check's description: a caller's stream is read only when the entry needs its text.
class description {
public:
    explicit description(wrap_stringstream& stream) : m_stream(&stream) {}
    explicit description(const_string text) : m_stream(nullptr), m_text(text) {}

    const_string text() const { return m_stream ? const_string(m_stream->str()) : m_text; }
    // The caller's stream ran out of memory while the text was composed: the text is cut.
    bool cut() const { return m_stream && m_stream->stream().bad(); }

private:
    wrap_stringstream* m_stream;
    const_string m_text;
};

// Where an entry's text goes: the log, or a string for an event's details. The writers below
// are compiled once for both, through this one interface.
struct entry_sink {
    virtual void put(const_string value) = 0;
    entry_sink& operator<<(const_string value)
    {
        put(value);
        return *this;
    }

protected:
    ~entry_sink() = default;
};

struct log_sink final : entry_sink {
    void put(const_string value) override { unit_test_log << value; }
};

struct string_sink final : entry_sink {
    explicit string_sink(std::string& text) : text(text) {}
    void put(const_string value) override { text.append(value.begin(), value.end()); }
    std::string& text;
};

// The operands' descriptions or values, separated by ", ".
void write_list(entry_sink& out, check_args const& args, bool values)
{
    for (std::size_t i = 0; i < args.operand_count; ++i) {
        if (i > 0)
            out << const_string(", ");
        operand_text const op = args.operand(i);
        out << (values ? op.value : op.descr);
    }
}

void write_equal(entry_sink& out, check_args const& args, level_texts const& lt, bool passed)
{
    operand_text const left = args.operand(0);
    operand_text const right = args.operand(1);
    out << lt.prefix << left.descr << const_string(" == ") << right.descr << lt.suffix;
    if (!passed)
        out << const_string(" [") << left.value << const_string(" != ") << right.value
                      << const_string("]");
}

void write_close(entry_sink& out, check_args const& args, bool passed)
{
    operand_text const left = args.operand(0);
    operand_text const right = args.operand(1);
    out << const_string("difference between ") << left.descr << const_string("{") << left.value
                  << const_string("}") << const_string(" and ") << right.descr << const_string("{")
                  << right.value << const_string("}")
                  << const_string(passed ? " doesn't exceed " : " exceeds ") << args.operand(2).value
                  << const_string("%"); // the tolerance's description is not shown
}

void write_small(entry_sink& out, check_args const& args, bool passed)
{
    operand_text const value = args.operand(0);
    out << const_string("absolute value of ") << value.descr << const_string("{") << value.value
                  << const_string("}") << const_string(passed ? " doesn't exceed " : " exceeds ")
                  << args.operand(1).value; // the tolerance's description is not shown
}

void write_collections(entry_sink& out, check_args const& args, level_texts const& lt)
{
    out << lt.prefix << const_string("{ ") << args.operand(0).descr << const_string(", ")
                  << args.operand(1).descr << const_string(" } == { ") << args.operand(2).descr
                  << const_string(", ") << args.operand(3).descr << const_string(" }") << lt.suffix;
}

void write_predicate_with_args(entry_sink& out, check_args const& args, const_string descr, level_texts const& lt, bool passed)
{
    out << lt.prefix << descr << const_string("( ");
    write_list(out, args, false);
    out << const_string(" )") << lt.suffix;
    if (!passed) {
        out << const_string(" for ( ");
        write_list(out, args, true);
        out << const_string(" )");
    }
}

// The expression as written; a failed one then shows its values: "[2 != 3]" for two operands
// with the relation that holds between them, "[value]" for one.
void write_expression(entry_sink& out, check_args const& args, const_string descr, level_texts const& lt, bool passed)
{
    out << lt.prefix << descr << lt.suffix;
    if (passed || args.operand_count == 0)
        return;
    out << const_string(" [") << args.operand(0).value;
    if (args.operand_count > 1)
        out << const_string(" ") << args.relation << const_string(" ") << args.operand(1).value;
    out << const_string("]");
}

// A value against a matcher, named for the macro that checked it at the level the entry has:
// "check_that names failed [{"a", "b"} does not contain "c"]".
void write_that(entry_sink& out, check_args const& args, const_string descr, tool_level tl)
{
    static char const* const leads[] = {"warn_that ", "check_that ", "require_that ", "check_that "};
    level_texts const& lt = texts_of(tl);
    out << const_string(leads[tl >= WARN && tl <= PASS ? tl : CHECK]) << descr << lt.suffix;
    if (tl == PASS || args.operand_count == 0)
        return;
    out << const_string(" [") << args.operand(0).value << const_string(" ") << args.relation
                  << const_string("]");
}

// Writes the entry text of the check. Nothing is composed when the log would not show the entry:
// its values would be filtered anyway.
void write_entry_text(entry_sink& out, predicate_result const& pr, description const& descr, check_args const& args,
                      tool_level tl)
{
    level_texts const& lt = texts_of(tl);
    bool const passed = tl == PASS;
    switch (args.type) {
    case CHECK_PRED:
        out << lt.prefix << descr.text() << lt.suffix;
        break;
    case CHECK_MSG:
        if (passed)
            out << lt.prefix << const_string("'") << descr.text() << const_string("'") << lt.suffix;
        else
            out << descr.text();
        break;
    case CHECK_EQUAL:
        write_equal(out, args, lt, passed);
        break;
    case CHECK_CLOSE:
        write_close(out, args, passed);
        break;
    case CHECK_SMALL:
        write_small(out, args, passed);
        break;
    case CHECK_BITWISE_EQUAL:
        out << lt.prefix << args.operand(0).descr << const_string(" =.= ") << args.operand(1).descr
                      << lt.suffix;
        break;
    case MSG_ONLY:
        out << descr.text();
        break;
    case CHECK_PRED_WITH_ARGS:
        write_predicate_with_args(out, args, descr.text(), lt, passed);
        break;
    case CHECK_EQUAL_COLL:
        write_collections(out, args, lt);
        break;
    case CHECK_EXPRESSION:
        write_expression(out, args, descr.text(), lt, passed);
        break;
    case CHECK_THAT:
        write_that(out, args, descr.text(), tl);
        break;
    case SET_CHECKPOINT:
        break;
    }

    if (descr.cut())
        out << const_string(" [the rest of this text is lost: out of memory]");

    if (args.type != MSG_ONLY && !pr.has_empty_message())
        out << const_string(". ") << pr.message();
}

// The details of one check for the run's listeners, composed only when one reads them: the texts
// the log's entry shows, the operands, the context of this thread and the sections.
template <typename ArgsOf>
class check_details : public unit_test::event_details {
public:
    check_details(predicate_result const& pr, description const& descr, tool_level tl, ArgsOf const& args_of)
        : m_pr(pr), m_descr(descr), m_tl(tl), m_args_of(args_of)
    {
    }

    std::string message() const override
    {
        std::string text;
        string_sink out{text};
        write_entry_text(out, m_pr, m_descr, args(), m_tl);
        return text;
    }
    std::string expression() const override
    {
        const_string const text = m_descr.text();
        return std::string(text.begin(), text.end());
    }
    std::size_t operand_count() const override { return args().operand_count; }
    unit_test::event_operand operand(std::size_t i) const override
    {
        operand_text const op = args().operand(i);
        return unit_test::event_operand{op.descr, op.value};
    }
    std::vector<unit_test::context_line> context() const override { return unit_test::ut_detail::failure_context(); }
    std::string section_path() const override
    {
        std::size_t const depth = unit_test::current_section_depth();
        if (depth == 0)
            return std::string();
        const_string const path = unit_test::current_section(depth - 1).path;
        return std::string(path.begin(), path.end());
    }

    // The arguments by role, read once: from a variadic list they can be read only once.
    check_args const& args() const
    {
        if (!m_decoded) {
            m_args = m_args_of();
            m_decoded = true;
        }
        return m_args;
    }

private:
    predicate_result const& m_pr;
    description const& m_descr;
    tool_level m_tl;
    ArgsOf const& m_args_of;
    mutable check_args m_args{};
    mutable bool m_decoded = false;
};

// Everything but the abort; returns true when the check failed at the require level, so that the
// caller can release what it holds before throwing. `args_of` gives the arguments by role and is
// called only when the entry is written or a listener reads the check's details.
template <typename ArgsOf>
bool report_check(predicate_result const& pr, description const& descr, const_string file_name,
                  std::size_t line_num, tool_level tl, check_type ct, ArgsOf const& args_of)
{
    unit_test::ut_detail::report_lock_guard const lock;
    if (pr.p_predicate_value)
        tl = PASS;

    check_details<ArgsOf> const details(pr, descr, tl, args_of);
    log_level const level = entry_level(tl, ct);
    // A passed check and a failed check or requirement count; a warning and a message do not.
    if (tl == PASS || tl == CHECK || tl == REQUIRE)
        unit_test::ut_detail::run_events().assertion(
            unit_test::assertion_event{tl == PASS, level, file_name, line_num, &details});
    else if (ct != SET_CHECKPOINT && is_known(ct))
        unit_test::ut_detail::run_events().message(unit_test::message_event{level, file_name, line_num, &details});
    bool const stops = (tl == CHECK || tl == REQUIRE) && unit_test::runtime_config::break_on_failure();

    if (ct == SET_CHECKPOINT) {
        unit_test_log << log::file(file_name) << log::line(line_num) << log::checkpoint(descr.text());
    } else if (is_known(ct)) {
        try {
            unit_test_log << log::begin() << log::file(file_name) << log::line(line_num) << level;
            if (unit_test_log.will_log(level)) {
                log_sink out;
                write_entry_text(out, pr, descr, details.args(), tl);
            }
        } catch (std::bad_alloc const&) {
            // The check has been counted; its entry must not vanish or end unmarked. The mark
            // needs no allocation of its own.
            unit_test_log << level << const_string(" [the rest of this entry is lost: out of memory]");
        }
        unit_test_log << log::end();
    }
    // After the entry is written, so that the debugger's user has read it when the program stops.
    if (stops)
        unit_test::ut_detail::break_into_debugger();

    return tl == REQUIRE;
}

// The test case is aborted whatever thread failed. Only where a catcher is known to wait does
// the abort also end the function: on the thread that runs the case, inside a test thread body,
// and outside any test case. Thrown on another thread it would end the process, so there the
// check returns and the thread goes on.
void abort_test_case()
{
    {
        unit_test::ut_detail::report_lock_guard const lock;
        unit_test::framework::test_unit_aborted();
    }
    if (unit_test::ut_detail::thread_may_abort() || unit_test::ut_detail::running_test_case() == nullptr)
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
        operand_buffer buffer;
        va_texts texts(args);
        aborts = report_check(pr, description(check_descr), file_name, line_num, tl, ct,
                              [&] { return decode_positional(ct, num_of_args, texts, buffer); });
        va_end(args);
    }
    if (aborts)
        abort_test_case();
}

void check_impl_args(predicate_result const& pr, const_string check_descr, const_string file_name,
                     std::size_t line_num, tool_level tl, check_type ct, std::size_t num_of_args,
                     char const* const* args)
{
    bool aborts;
    {
        operand_buffer buffer;
        array_texts texts(args);
        aborts = report_check(pr, description(check_descr), file_name, line_num, tl, ct,
                              [&] { return decode_positional(ct, num_of_args, texts, buffer); });
    }
    if (aborts)
        abort_test_case();
}

void report_assertion(predicate_result const& pr, check_args const& args, const_string file_name,
                      std::size_t line_num, tool_level tl)
{
    if (report_check(pr, description(args.descr), file_name, line_num, tl, args.type, [&] { return args; }))
        abort_test_case();
}

bool entry_is_logged(bool passed, tool_level tl, check_type ct)
{
    if (ct == SET_CHECKPOINT)
        return true; // no entry, but the checkpoint's text always reaches the log
    return unit_test_log.will_log(entry_level(passed ? PASS : tl, ct)) || unit_test::ut_detail::details_read(passed);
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

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
