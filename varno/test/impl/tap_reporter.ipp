// TAP version 14 from the run's records.
#ifndef VARNO_TEST_IMPL_TAP_REPORTER_IPP
#define VARNO_TEST_IMPL_TAP_REPORTER_IPP

#include <varno/test/reporters/tap_reporter.hpp>

#include <varno/test/reporters/records_reporter.hpp>
#include <varno/test/utils/json_text.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace varno {
namespace unit_test {
namespace output {

namespace {

// A description or a directive's reason: '#' and '\' escaped, a line break made a blank, so that
// the point stays one line and its directive is the one written here.
std::string tap_text(std::string const& text)
{
    std::string out;
    for (char c : text) {
        if (c == '#' || c == '\\')
            out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out;
}

// One failure's keys, at `indent`; every text a double-quoted YAML scalar, whose escapes are
// those of JSON.
void write_failure(std::ostream& out, failure_record const& f, char const* indent)
{
    out << indent << "message: ";
    ut_detail::write_json_text(out, f.message);
    out << '\n' << indent << "severity: " << (f.kind == failure_record::error ? "error" : "fail") << '\n';
    if (!f.file.empty()) {
        out << indent << "at:\n" << indent << "  file: ";
        ut_detail::write_json_text(out, f.file);
        out << '\n' << indent << "  line: " << f.line << '\n';
    }
    if (!f.context.empty()) {
        out << indent << "context: ";
        ut_detail::write_json_text(out, f.context);
        out << '\n';
    }
}

} // namespace

tap_writer::tap_writer(std::ostream& out) : m_out(out), m_points(0) {}

tap_writer::~tap_writer() = default;

void tap_writer::run_started(run_summary const&)
{
    m_points = 0;
    m_out << "TAP version 14\n";
    m_out.flush();
}

// The case's first failure (the error that ended it, if any) heads its block; every failure
// follows under "failures" when there are more.
void tap_writer::case_finished(case_record const& record, run_summary const&)
{
    ++m_points;
    bool const failed = record.status == case_record::failed || record.status == case_record::error;
    m_out << (failed ? "not ok " : "ok ") << m_points << " - " << tap_text(selection_path(record));
    if (record.status == case_record::skipped)
        m_out << " # SKIP " << tap_text(record.skip_reason);
    m_out << '\n';
    if (failed && record.first_failure() != nullptr) {
        m_out << "  ---\n";
        write_failure(m_out, *record.first_failure(), "  ");
        if (record.failures.size() > 1) {
            m_out << "  failures:\n";
            for (failure_record const& f : record.failures) {
                m_out << "    -\n";
                write_failure(m_out, f, "      ");
            }
        }
        m_out << "  ...\n";
    }
    m_out.flush();
}

void tap_writer::run_finished(run_summary const&)
{
    m_out << "1.." << m_points;
    if (m_points == 0)
        m_out << " # SKIP no test case was run";
    m_out << '\n';
    m_out.flush();
}

} // namespace output

namespace reporters {

// The table's "tap" row.
std::unique_ptr<reporter> make_tap(reporter_target const& target)
{
    return std::unique_ptr<reporter>(
        new records_reporter<output::tap_writer>(target, std::make_unique<output::tap_writer>(target.out)));
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
