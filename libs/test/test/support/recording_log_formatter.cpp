// The recording log formatter: each call becomes one line of text in a shared record.
#include <recording_log_formatter.hpp>

#include <varno/test/unit_test_suite.hpp>

#include <ostream>

namespace varno_test_support {

using namespace varno::unit_test;

namespace {

// Joins the unit's type name and its name with one space, so a type name of case and a name of t1
// give "case t1". The type name is copied by start and length, while the name is appended as it
// is.
std::string unit_text(test_unit const& tu)
{
    return std::string(tu.p_type_name.get().begin(), tu.p_type_name.get().size()) + " " + tu.p_name.get();
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when one is added. Until it is handled, such a value is recorded as "?".
char const* type_text(unit_test_log_formatter::log_entry_types let)
{
    switch (let) {
    case unit_test_log_formatter::VARNO_UTL_ET_INFO:
        return "INFO";
    case unit_test_log_formatter::VARNO_UTL_ET_MESSAGE:
        return "MESSAGE";
    case unit_test_log_formatter::VARNO_UTL_ET_WARNING:
        return "WARNING";
    case unit_test_log_formatter::VARNO_UTL_ET_ERROR:
        return "ERROR";
    case unit_test_log_formatter::VARNO_UTL_ET_FATAL_ERROR:
        return "FATAL_ERROR";
    }
    return "?";
}

} // namespace

// Swapping with a fresh vector hands over the texts and leaves the record empty in one step. The
// streams are cleared with them, because entry i of one vector describes entry i of the other; a
// test that wants the streams must read them before calling this.
std::vector<std::string> log_call_record::take()
{
    std::vector<std::string> taken;
    taken.swap(calls);
    streams.clear();
    return taken;
}

recording_log_formatter::~recording_log_formatter() = default;

// Each override ends here, and both vectors grow together so that their indexes keep matching.
// Only the address of the stream is kept, for comparing identities: nothing is written to it, and
// it may not be dereferenced once the stream is gone. The record pointer must not be null.
void recording_log_formatter::record(std::ostream& output, std::string call)
{
    m_record->calls.push_back(std::move(call));
    m_record->streams.push_back(&output);
}

void recording_log_formatter::log_start(std::ostream& output, counter_t test_cases_amount)
{
    record(output, "log_start(" + std::to_string(test_cases_amount) + ")");
}

void recording_log_formatter::log_finish(std::ostream& output)
{
    record(output, "log_finish");
}

void recording_log_formatter::log_build_info(std::ostream& output)
{
    record(output, "log_build_info");
}

void recording_log_formatter::test_unit_start(std::ostream& output, test_unit const& tu)
{
    record(output, "unit_start(" + unit_text(tu) + ")");
}

void recording_log_formatter::test_unit_finish(std::ostream& output, test_unit const& tu,
                                               unsigned long elapsed)
{
    record(output, "unit_finish(" + unit_text(tu) + ", " + std::to_string(elapsed) + ")");
}

void recording_log_formatter::test_unit_skipped(std::ostream& output, test_unit const& tu)
{
    record(output, "unit_skipped(" + unit_text(tu) + ")");
}

void recording_log_formatter::log_exception(std::ostream& output, log_checkpoint_data const& checkpoint_data,
                                            const_string explanation)
{
    std::string call = "exception(" + std::string(explanation.begin(), explanation.size());
    // An empty message counts as no checkpoint, even if a file and line are filled in. Explanation
    // "boom" with message "here" at a.cpp:7 gives "exception(boom | checkpoint a.cpp:7 here)";
    // without the message it gives "exception(boom)".
    if (!checkpoint_data.m_message.empty())
        call += " | checkpoint " + checkpoint_data.m_file + ":" + std::to_string(checkpoint_data.m_line) +
                " " + checkpoint_data.m_message;
    record(output, call + ")");
}

void recording_log_formatter::log_entry_start(std::ostream& output, log_entry_data const& entry_data,
                                              log_entry_types let)
{
    // The level is recorded as its number and the entry type as a word, so expected texts depend
    // on the numeric values of the level enumerators.
    record(output, "entry_start(" + entry_data.m_file + ":" + std::to_string(entry_data.m_line) + ", " +
                       std::to_string(int(entry_data.m_level)) + ", " + type_text(let) + ")");
}

void recording_log_formatter::log_entry_value(std::ostream& output, const_string value)
{
    record(output, "value(" + std::string(value.begin(), value.size()) + ")");
}

void recording_log_formatter::log_entry_context(std::ostream& output,
                                                varno::unit_test::log_context_data const& context)
{
    // Any kind other than CHECKPOINT is recorded as SCOPE.
    char const* const kind =
        context.m_kind == varno::unit_test::log_context_data::CHECKPOINT ? "CHECKPOINT" : "SCOPE";
    // The first literal is wrapped in a std::string because two char pointers cannot be added. An
    // empty message is not left out here, so it leaves a space before the bracket: "context(SCOPE
    // a.cpp:12 )".
    record(output, std::string("context(") + kind + " " +
                       std::string(context.m_file.begin(), context.m_file.size()) + ":" +
                       std::to_string(context.m_line) + " " +
                       std::string(context.m_message.begin(), context.m_message.size()) + ")");
}

void recording_log_formatter::log_entry_finish(std::ostream& output)
{
    record(output, "entry_finish");
}

} // namespace varno_test_support
