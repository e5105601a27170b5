// The log core: filters test events and log entries by the threshold level and hands what
// passes to the current formatter, keeping the entry state machine and the last checkpoint.
// Test code may write from several threads: every operation runs under the report lock, and an
// entry keeps the lock to its thread from its start to its end, so entries are written whole.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_LOG_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_LOG_IPP

#include <varno/test/unit_test_log.hpp>

#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/detail/report_lock.hpp>
#include <varno/test/detail/log_replay.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/output/xml_log_formatter.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/utils/ios_state_saver.hpp>
#include <varno/test/utils/output_stream_guard.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace varno {
namespace unit_test {

namespace ut_detail {
namespace log_replay {
checkpoint_recorder s_checkpoint_recorder = nullptr;
} // namespace log_replay
} // namespace ut_detail

namespace {

// Maps a Windows path separator to the one the log shows everywhere.
char set_unix_slash(char in)
{
    return in == '\\' ? '/' : in;
}

std::string unix_path(const_string file)
{
    std::string path(file.begin(), file.end());
    std::transform(path.begin(), path.end(), path.begin(), set_unix_slash);
    return path;
}

struct unit_test_log_impl {
    unit_test_log_impl()
        : m_stream(&std::cout), m_stream_state_saver(std::make_unique<ios_state_saver>(std::cout)),
          m_threshold_level(log_all_errors),
          m_log_formatter(new output::compiler_log_formatter), m_entry_in_progress(false)
    {
    }

    std::ostream* m_stream;
    std::unique_ptr<ios_state_saver> m_stream_state_saver;
    // Atomic so that the run loop's events may test it without taking the lock.
    std::atomic<log_level> m_threshold_level;
    std::unique_ptr<unit_test_log_formatter> m_log_formatter;
    bool m_entry_in_progress;
    log_entry_data m_entry_data;
    log_checkpoint_data m_checkpoint_data;
    std::atomic<bool> m_checkpoint_set{false};

    // Every write of the log goes through a guard, so that what a test body did to the stream's
    // state, exceptions or locale changes nothing in the log.
    ut_detail::output_stream_guard stream() { return ut_detail::output_stream_guard(*m_stream); }
    unit_test_log_formatter& formatter() { return *m_log_formatter; }

    // Every change of m_entry_in_progress goes through here, so the fast path of passing
    // assertions knows when a check must take the full path to end a dangling entry.
    void set_entry_in_progress(bool in_progress)
    {
        if (in_progress)
            ut_detail::report_lock::hold_for_entry();
        m_entry_in_progress = in_progress;
        if (in_progress)
            ut_detail::g_fast_pass.block(ut_detail::fast_pass_state::log_entry_open);
        else
            ut_detail::g_fast_pass.unblock(ut_detail::fast_pass_state::log_entry_open);
    }

    void set_threshold(log_level lev)
    {
        m_threshold_level.store(lev, std::memory_order_relaxed);
        if (lev <= log_successful_tests)
            ut_detail::g_fast_pass.block(ut_detail::fast_pass_state::log_shows_passes);
        else
            ut_detail::g_fast_pass.unblock(ut_detail::fast_pass_state::log_shows_passes);
    }

    // Ends the entry of this thread, if any, and gives up the entry's hold of the lock. The
    // context of this thread's failure goes with it, unless the entry is another thread's.
    void finish_entry(bool own_entry = true)
    {
        bool const with_context = own_entry && m_entry_data.m_level >= log_warnings;
        if (m_entry_in_progress) {
            if (with_context)
                write_context(*m_log_formatter, stream());
            m_log_formatter->log_entry_finish(stream());
        }
        set_entry_in_progress(false);
        ut_detail::report_lock::release_entry_hold();
    }

    // The context of the failure being written, composed here, on a failure only.
    void write_context(unit_test_log_formatter& formatter, std::ostream& output)
    {
        for (context_line const& line : context_lines()) {
            log_context_data const cd{line.kind == context_line::checkpoint ? log_context_data::CHECKPOINT
                                                                            : log_context_data::SCOPE,
                                      line.file, line.line, line.message};
            formatter.log_entry_context(output, cd);
        }
    }

    // The open scopes of this thread, outermost first, then the last checkpoint.
    std::vector<context_line> context_lines() const
    {
        std::vector<context_line> lines;
        add_scopes(context_frame::innermost(), lines);
        if (!m_checkpoint_data.m_message.empty())
            lines.push_back(context_line{context_line::checkpoint, m_checkpoint_data.m_file,
                                         m_checkpoint_data.m_line, m_checkpoint_data.m_message});
        return lines;
    }

    static void add_scopes(context_frame const* frame, std::vector<context_line>& lines)
    {
        if (frame == nullptr)
            return;
        add_scopes(frame->outer(), lines);
        lines.push_back(context_line{context_line::scope, unix_path(frame->file()), frame->line(), scope_text(*frame)});
    }

    // A message that throws while it is composed must not take the failure's entry with it (the
    // entry is ended from a destructor): the log shows that the text could not be made.
    static std::string scope_text(context_frame const& frame)
    {
        std::ostringstream text;
        try {
            frame.write(text);
        } catch (...) {
            return "(the context message threw an exception)";
        }
        return std::move(text).str();
    }

    bool entry_open() const { return m_entry_in_progress; }

    // From an entry's begin (or its level, or its first value) to its end, no other thread may
    // write. An entry in progress that this thread did not hold was left by a thread that ended
    // in the middle of it: it is ended first, so that nothing of this thread's is added to it.
    void claim_entry()
    {
        if (ut_detail::report_lock::hold_for_entry() && entry_open()) {
            finish_entry(false);
            m_entry_data.clear();
            ut_detail::report_lock::hold_for_entry();
        }
    }

    // Ends the entry in progress: this thread's own, or one left by a thread that ended.
    void end_any_entry()
    {
        if (ut_detail::report_lock::entry_held_by_this_thread())
            finish_entry();
        else if (entry_open())
            finish_entry(false);
    }

    void begin_entry()
    {
        end_any_entry();
        ut_detail::report_lock::hold_for_entry();
    }

    log_level threshold() const { return m_threshold_level.load(std::memory_order_relaxed); }

    // Before a test-unit event or a caught error is written: the same protection as an entry's
    // begin gives, since test code may have changed the stream's format since the last entry.
    void prepare_event()
    {
        end_any_entry();
        m_stream_state_saver->restore();
    }

    bool test_unit_events_logged() const { return threshold() <= log_test_suites; }
};

unit_test_log_impl& s_log_impl()
{
    static unit_test_log_impl the_inst;
    return the_inst;
}

// Whether an entry at `lev` has an entry type at all; values at other levels are ignored.
bool has_entry_type(log_level lev)
{
    switch (lev) {
    case log_successful_tests:
    case log_messages:
    case log_warnings:
    case log_all_errors:
    case log_cpp_exception_errors:
    case log_system_errors:
    case log_fatal_errors:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace ut_detail {

entry_value_collector::~entry_value_collector()
{
    if (m_last)
        unit_test_log << log::end();
}

entry_value_collector entry_value_collector::operator<<(const_string v) const
{
    unit_test_log << v;
    m_last = false;
    return entry_value_collector();
}

entry_value_collector entry_value_collector::operator<<(log::checkpoint const& cp) const
{
    unit_test_log << cp;
    m_last = false;
    return entry_value_collector();
}

} // namespace ut_detail

unit_test_log_t::~unit_test_log_t() = default;

void unit_test_log_t::test_start(counter_t test_cases_amount)
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    impl.formatter().log_start(impl.stream(), test_cases_amount);
    if (runtime_config::show_build_info())
        impl.formatter().log_build_info(impl.stream());
    // The head of the log must not be lost in the stream's buffer if the program dies without
    // unwinding (a fault with system errors not caught, a kill by a time limit outside it).
    impl.stream().get().flush();
    impl.set_entry_in_progress(false);
    ut_detail::report_lock::release_entry_hold();
}

void unit_test_log_t::test_finish()
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    impl.formatter().log_finish(impl.stream());
    impl.stream().get().flush();
}

void unit_test_log_t::test_aborted()
{
    ut_detail::report_lock_guard const lock;
    *this << log::begin() << log::file(__FILE__) << log::line(__LINE__) << log_messages
          << const_string("Test is aborted") << log::end();
}

void unit_test_log_t::test_unit_start(test_unit const& tu)
{
    unit_test_log_impl& impl = s_log_impl();
    if (!impl.test_unit_events_logged())
        return;
    ut_detail::report_lock_guard const lock;
    impl.prepare_event();
    impl.formatter().test_unit_start(impl.stream(), tu);
}

void unit_test_log_t::test_unit_finish(test_unit const& tu, unsigned long elapsed)
{
    unit_test_log_impl& impl = s_log_impl();
    // Cleared whatever the threshold: a later unit's error must never be reported with this
    // unit's checkpoint. The flag spares the lock at the end of every unit that set none.
    if (impl.m_checkpoint_set.load(std::memory_order_relaxed)) {
        ut_detail::report_lock_guard const lock;
        impl.m_checkpoint_data.clear();
        impl.m_checkpoint_set.store(false, std::memory_order_relaxed);
    }
    if (!impl.test_unit_events_logged())
        return;
    ut_detail::report_lock_guard const lock;
    impl.prepare_event();
    impl.formatter().test_unit_finish(impl.stream(), tu, elapsed);
}

void unit_test_log_t::test_unit_skipped(test_unit const& tu)
{
    unit_test_log_impl& impl = s_log_impl();
    if (!impl.test_unit_events_logged())
        return;
    ut_detail::report_lock_guard const lock;
    impl.prepare_event();
    impl.formatter().test_unit_skipped(impl.stream(), tu);
}

void unit_test_log_t::test_case_skipped(test_unit const& tu, const_string reason, const_string file,
                                        std::size_t line)
{
    unit_test_log_impl& impl = s_log_impl();
    if (impl.m_threshold_level > log_messages)
        return;
    impl.prepare_event();
    impl.formatter().test_case_skipped(impl.stream(), tu, reason, unix_path(file), line);
}

void unit_test_log_t::section_start(section_info const& section)
{
    unit_test_log_impl& impl = s_log_impl();
    if (!impl.test_unit_events_logged())
        return;
    impl.prepare_event();
    impl.formatter().section_start(impl.stream(), section);
}

void unit_test_log_t::section_finish(section_info const& section)
{
    unit_test_log_impl& impl = s_log_impl();
    if (!impl.test_unit_events_logged())
        return;
    impl.prepare_event();
    impl.formatter().section_finish(impl.stream(), section);
}

void unit_test_log_t::test_unit_aborted(test_unit const&) {}

void unit_test_log_t::assertion_result(bool) {}

void unit_test_log_t::exception_caught(execution_exception const& ex)
{
    unit_test_log_impl& impl = s_log_impl();
    log_level const lev = ut_detail::exception_level(ex.code());
    if (impl.threshold() > lev)
        return;
    ut_detail::report_lock_guard const lock;
    impl.prepare_event();
    impl.formatter().log_exception(impl.stream(), impl.m_checkpoint_data, ex.what());
}

void unit_test_log_t::set_stream(std::ostream& str)
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    if (impl.m_entry_in_progress)
        return;
    impl.m_stream = &str;
    // The old snapshot puts its own stream back as it goes.
    impl.m_stream_state_saver = std::make_unique<ios_state_saver>(str);
}

bool unit_test_log_t::shows_test_unit_events() const
{
    return s_log_impl().test_unit_events_logged();
}

void unit_test_log_t::set_threshold_level(log_level lev)
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    if (impl.m_entry_in_progress || lev == invalid_log_level)
        return;
    impl.set_threshold(lev);
}

void unit_test_log_t::set_format(output_format log_format)
{
    ut_detail::report_lock_guard const lock;
    if (s_log_impl().m_entry_in_progress)
        return;
    if (log_format == CLF)
        set_formatter(new output::compiler_log_formatter);
    else
        set_formatter(new output::xml_log_formatter);
}

void unit_test_log_t::set_formatter(unit_test_log_formatter* the_formatter)
{
    // Without a formatter the next event would have nowhere to go; a null one changes nothing.
    if (the_formatter == nullptr)
        return;
    ut_detail::report_lock_guard const lock;
    s_log_impl().m_log_formatter.reset(the_formatter);
}

bool unit_test_log_t::will_log(log_level lev) const
{
    unit_test_log_impl const& impl = s_log_impl();
    return lev >= impl.threshold() && has_entry_type(lev);
}

void unit_test_log_t::on_unit_start(unit_start_event const& ev)
{
    unit_test_log_t::test_unit_start(ev.unit);
}

void unit_test_log_t::on_unit_finish(unit_finish_event const& ev)
{
    unit_test_log_t::test_unit_finish(ev.unit, ev.elapsed);
}

void unit_test_log_t::on_assertion(assertion_event const&) {}

void unit_test_log_t::on_section_start(section_event const& ev)
{
    section_start(ev.section);
}

void unit_test_log_t::on_section_finish(section_event const& ev)
{
    section_finish(ev.section);
}

bool unit_test_log_t::shows_unit_times() const
{
    return false;
}

namespace ut_detail {

int entry_type_of(log_level lev)
{
    switch (lev) {
    case log_successful_tests:
        return unit_test_log_formatter::VARNO_UTL_ET_INFO;
    case log_messages:
        return unit_test_log_formatter::VARNO_UTL_ET_MESSAGE;
    case log_warnings:
        return unit_test_log_formatter::VARNO_UTL_ET_WARNING;
    case log_fatal_errors:
        return unit_test_log_formatter::VARNO_UTL_ET_FATAL_ERROR;
    default:
        return unit_test_log_formatter::VARNO_UTL_ET_ERROR;
    }
}

log_level exception_level(int code)
{
    if (code <= execution_exception::cpp_exception_error)
        return log_cpp_exception_errors;
    if (code <= execution_exception::timeout_error)
        return log_system_errors;
    return log_fatal_errors;
}

log_checkpoint_data const& last_checkpoint()
{
    return s_log_impl().m_checkpoint_data;
}

std::vector<context_line> failure_context()
{
    return s_log_impl().context_lines();
}

} // namespace ut_detail

unit_test_log_t& unit_test_log_t::operator<<(log::begin const&)
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    impl.begin_entry();
    impl.m_stream_state_saver->restore();
    impl.m_entry_data.clear();
    return *this;
}

unit_test_log_t& unit_test_log_t::operator<<(log::end const&)
{
    ut_detail::report_lock_guard const lock;
    s_log_impl().finish_entry();
    return *this;
}

unit_test_log_t& unit_test_log_t::operator<<(log::file const& f)
{
    ut_detail::report_lock_guard const lock;
    std::string& file = s_log_impl().m_entry_data.m_file;
    file.assign(f.m_file_name.begin(), f.m_file_name.end());
    std::transform(file.begin(), file.end(), file.begin(), set_unix_slash);
    return *this;
}

unit_test_log_t& unit_test_log_t::operator<<(log::line const& l)
{
    ut_detail::report_lock_guard const lock;
    s_log_impl().m_entry_data.m_line = l.m_line_num;
    return *this;
}

unit_test_log_t& unit_test_log_t::operator<<(log::checkpoint const& cp)
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    impl.m_checkpoint_data.m_file = impl.m_entry_data.m_file;
    impl.m_checkpoint_data.m_line = impl.m_entry_data.m_line;
    impl.m_checkpoint_data.m_message.assign(cp.m_message.begin(), cp.m_message.end());
    impl.m_checkpoint_set.store(true, std::memory_order_relaxed);
    if (ut_detail::log_replay::s_checkpoint_recorder != nullptr)
        ut_detail::log_replay::s_checkpoint_recorder(impl.m_checkpoint_data);
    return *this;
}

unit_test_log_t& unit_test_log_t::operator<<(log_level l)
{
    ut_detail::report_lock_guard const lock;
    // The level opens the entry for this thread: what follows until its end is this thread's.
    s_log_impl().claim_entry();
    s_log_impl().m_entry_data.m_level = l;
    return *this;
}

unit_test_log_t& unit_test_log_t::operator<<(const_string value)
{
    ut_detail::report_lock_guard const lock;
    unit_test_log_impl& impl = s_log_impl();
    if (!ut_detail::report_lock::entry_held_by_this_thread() && impl.entry_open())
        impl.claim_entry();
    log_level const lev = impl.m_entry_data.m_level;
    if (lev < impl.threshold() || value.is_empty() || !has_entry_type(lev))
        return *this;

    if (!impl.m_entry_in_progress) {
        impl.set_entry_in_progress(true);
        impl.formatter().log_entry_start(impl.stream(), impl.m_entry_data, static_cast<unit_test_log_formatter::log_entry_types>(ut_detail::entry_type_of(lev)));
    }
    impl.formatter().log_entry_value(impl.stream(), value);
    return *this;
}

ut_detail::entry_value_collector unit_test_log_t::operator()(log_level l)
{
    *this << l;
    return ut_detail::entry_value_collector();
}

namespace ut_detail {
namespace log_replay {

void entry_start(log_entry_data const& data, unit_test_log_formatter::log_entry_types type)
{
    unit_test_log_impl& impl = s_log_impl();
    if (impl.m_entry_in_progress)
        impl.formatter().log_entry_finish(*impl.m_stream);
    impl.m_stream_state_saver->restore();
    impl.set_entry_in_progress(true);
    impl.formatter().log_entry_start(*impl.m_stream, data, type);
}

void entry_value(const_string value)
{
    unit_test_log_impl& impl = s_log_impl();
    if (impl.m_entry_in_progress)
        impl.formatter().log_entry_value(*impl.m_stream, value);
}

void entry_context(log_context_data const& context)
{
    unit_test_log_impl& impl = s_log_impl();
    if (impl.m_entry_in_progress)
        impl.formatter().log_entry_context(*impl.m_stream, context);
}

void entry_finish()
{
    unit_test_log_impl& impl = s_log_impl();
    if (!impl.m_entry_in_progress)
        return;
    impl.formatter().log_entry_finish(*impl.m_stream);
    impl.set_entry_in_progress(false);
}

void set_checkpoint(log_checkpoint_data const& checkpoint)
{
    unit_test_log_impl& impl = s_log_impl();
    impl.m_checkpoint_data = checkpoint;
    impl.m_checkpoint_set.store(!checkpoint.m_message.empty(), std::memory_order_relaxed);
}

void flush_streams()
{
    unit_test_log_impl& impl = s_log_impl();
    impl.m_stream->flush();
}

void record_instead(unit_test_log_formatter* recorder)
{
    unit_test_log_impl& impl = s_log_impl();
    impl.m_log_formatter.reset(recorder);
    impl.set_entry_in_progress(false);
    impl.m_entry_data.clear();
    impl.m_checkpoint_data.clear();
}

} // namespace log_replay
} // namespace ut_detail

unit_test_log_formatter::~unit_test_log_formatter() = default;

void unit_test_log_formatter::log_entry_context(std::ostream&, log_context_data const&) {}

void unit_test_log_formatter::test_case_skipped(std::ostream& output, test_unit const& tu, const_string,
                                                const_string, std::size_t)
{
    test_unit_skipped(output, tu);
}

void unit_test_log_formatter::section_start(std::ostream&, section_info const&) {}

void unit_test_log_formatter::section_finish(std::ostream&, section_info const&) {}

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_INSTANCE(varno::unit_test::unit_test_log_t)

#endif
