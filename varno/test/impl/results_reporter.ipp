// The results reporter: its state (stream, level, format) and the walk that feeds a report format.
#ifndef VARNO_TEST_IMPL_RESULTS_REPORTER_IPP
#define VARNO_TEST_IMPL_RESULTS_REPORTER_IPP

#include <varno/test/utils/output_stream_guard.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/output/plain_report_formatter.hpp>
#include <varno/test/output/xml_report_formatter.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/results_reporter.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/ios_state_saver.hpp>

#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

namespace varno {
namespace unit_test {
namespace results_reporter {

format::~format() = default;

namespace {

// Collects a report's text and hands it to the reporter's stream in one piece, so that a report
// of many units costs one write instead of one per piece (the standard error stream writes
// through at every output). A flush that a format asks for reaches the stream at the same point
// of the text; what follows the last flush is handed over, unflushed, when the report ends.
class batching_buffer : public std::streambuf {
public:
    explicit batching_buffer(std::ostream& target) : m_target(target) {}
    ~batching_buffer() override { forward(); }

    batching_buffer(batching_buffer const&) = delete;
    batching_buffer& operator=(batching_buffer const&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            m_text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        m_text.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override
    {
        forward();
        m_target.flush();
        return m_target ? 0 : -1;
    }

private:
    void forward()
    {
        if (!m_text.empty())
            m_target.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_text.clear();
    }

    std::ostream& m_target;
    std::string m_text;
};

// The walk of a short or detailed report: each unit reported gets one start and one finish; a
// detailed report enters the suites that were not skipped.
class report_walk : public test_tree_visitor {
public:
    report_walk(format& formatter, std::ostream& output, report_level level)
        : m_formatter(formatter), m_output(output), m_report_level(level)
    {
    }

    void visit(test_case const& tc) override
    {
        m_formatter.test_unit_report_start(tc, m_output);
        m_formatter.test_unit_report_finish(tc, m_output);
    }

    bool test_suite_start(test_suite const& ts) override
    {
        m_formatter.test_unit_report_start(ts, m_output);
        if (m_report_level == DETAILED_REPORT && !results_collector.results(ts.p_id).p_skipped)
            return true;
        m_formatter.test_unit_report_finish(ts, m_output);
        return false;
    }

    void test_suite_finish(test_suite const& ts) override { m_formatter.test_unit_report_finish(ts, m_output); }

private:
    format& m_formatter;
    std::ostream& m_output;
    report_level const m_report_level;
};

// One report's shapes: start, the confirmation body or the walk, finish.
void write_body(format& formatter, std::ostream& output, report_level l, test_unit const& tu)
{
    formatter.results_report_start(output);
    switch (l) {
    case CONFIRMATION_REPORT:
        formatter.do_confirmation_report(tu, output);
        break;
    case SHORT_REPORT:
    case DETAILED_REPORT: {
        report_walk walk(formatter, output, l);
        traverse_test_tree(tu, walk);
        break;
    }
    default:
        // A level outside the enumerators has no body.
        break;
    }
    formatter.results_report_finish(output);
}

// The reporter's state: its stream, level and format.
class results_reporter_impl {
public:
    results_reporter_impl()
        : m_output(&std::cerr), m_stream_state_saver(std::make_unique<ios_state_saver>(std::cerr)),
          m_report_level(CONFIRMATION_REPORT), m_formatter(new output::plain_report_formatter)
    {
    }

    // Declared in this order so that destruction drops the formatter first and the saver last,
    // which writes the stream's state back one final time.
    std::ostream* m_output;
    std::unique_ptr<ios_state_saver> m_stream_state_saver;
    report_level m_report_level;
    std::unique_ptr<format> m_formatter;
};

results_reporter_impl& s_rr_impl()
{
    static results_reporter_impl the_inst;
    return the_inst;
}

// Puts the stored level back when a report ends, also when a format throws.
class report_level_guard {
public:
    report_level_guard(report_level& stored, report_level for_now) : m_stored(stored), m_saved(stored)
    {
        m_stored = for_now;
    }
    ~report_level_guard() { m_stored = m_saved; }

    report_level_guard(report_level_guard const&) = delete;
    report_level_guard& operator=(report_level_guard const&) = delete;

private:
    report_level& m_stored;
    report_level const m_saved;
};

} // namespace

void set_level(report_level l)
{
    // The invalid level means "none given" and is never stored.
    if (l != INV_REPORT_LEVEL)
        s_rr_impl().m_report_level = l;
}

void set_stream(std::ostream& ostr)
{
    results_reporter_impl& impl = s_rr_impl();
    impl.m_output = &ostr;
    // The new saver is in place before the old one goes, and the old one's destruction hands its
    // own stream back in the state it was found in.
    std::unique_ptr<ios_state_saver> previous = std::move(impl.m_stream_state_saver);
    impl.m_stream_state_saver = std::make_unique<ios_state_saver>(ostr);
}

void set_format(output_format f)
{
    switch (f) {
    case CLF:
        s_rr_impl().m_formatter.reset(new output::plain_report_formatter);
        break;
    case XML:
        s_rr_impl().m_formatter.reset(new output::xml_report_formatter);
        break;
    }
}

void set_format(results_reporter::format* f)
{
    // Installing the format already held must not delete it.
    if (f != nullptr && f != s_rr_impl().m_formatter.get())
        s_rr_impl().m_formatter.reset(f);
}

void make_report(report_level l, test_unit_id id)
{
    results_reporter_impl& impl = s_rr_impl();

    if (l == INV_REPORT_LEVEL)
        l = impl.m_report_level;
    if (l == NO_REPORT)
        return;
    if (id == INV_TEST_UNIT_ID)
        id = framework::master_test_suite().p_id;

    // Looked up before anything is written, so that an unknown identifier leaves no half report.
    test_unit const& tu = framework::get<test_unit>(id);

    impl.m_stream_state_saver->restore();

    // Kept as the stored level for the report's duration, for a format that asks for it.
    report_level_guard level_for_this_report(impl.m_report_level, l);
    write_report(*impl.m_output, *impl.m_formatter, l, tu);
}

void write_report(std::ostream& target, format& formatter, report_level l, test_unit const& tu)
{
    if (l == NO_REPORT)
        return;
    // The format writes into a batching stream that starts from the state of the target.
    // Declared first, so that the batch reaches the stream under it too.
    ut_detail::output_stream_guard const target_guard(target);
    batching_buffer batch(target);
    std::ostream batched(&batch);
    batched.copyfmt(target);
    // A flush after every output (the standard error stream's unitbuf) is what the batch saves;
    // the flushes a format asks for itself still reach the stream.
    batched.unsetf(std::ios_base::unitbuf);
    batched.tie(nullptr);

    write_body(formatter, batched, l, tu);
    // The batch could not hold the text (out of memory): the report on the stream is incomplete,
    // which the guard records for the end of the run.
    if (batched.bad())
        target.setstate(std::ios_base::badbit);
}

} // namespace results_reporter
} // namespace unit_test
} // namespace varno

#endif
