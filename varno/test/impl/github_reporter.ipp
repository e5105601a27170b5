// GitHub Actions annotations from the failures and warnings of the run.
#ifndef VARNO_TEST_IMPL_GITHUB_REPORTER_IPP
#define VARNO_TEST_IMPL_GITHUB_REPORTER_IPP

#include <varno/test/reporters/github_reporter.hpp>

#include <varno/test/execution_monitor.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace varno {
namespace unit_test {
namespace reporters {

namespace {

// What a workflow command's message may not hold as it is: '%', CR and LF, written as %25, %0D
// and %0A, so that the message stays one line. A property's value also escapes ':' and ','.
std::string escaped(const_string text, bool property)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case ':':
            out += property ? "%3A" : ":";
            break;
        case ',':
            out += property ? "%2C" : ",";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

github_reporter::github_reporter(reporter_target const& target) : reporter(target) {}

github_reporter::~github_reporter() = default;

void github_reporter::on_unit_start(unit_start_event const& ev)
{
    m_paths.started(ev.unit);
}

void github_reporter::on_unit_finish(unit_finish_event const& ev)
{
    m_paths.finished(ev.unit);
}

void github_reporter::on_assertion(assertion_event const& ev)
{
    if (!ev.passed && ev.details != nullptr)
        annotate("error", ev.file, ev.line, ev.message());
}

void github_reporter::on_message(message_event const& ev)
{
    if (ev.level == log_warnings && ev.details != nullptr)
        annotate("warning", ev.file, ev.line, ev.message());
}

// A caught error has no source position of its own.
void github_reporter::on_error(error_event const& ev)
{
    const_string const what = ev.error.what();
    annotate("error", const_string(), 0,
             what.is_empty() ? std::string("uncaught exception, system error or abort requested")
                             : std::string(what.begin(), what.end()));
}

void github_reporter::annotate(char const* command, const_string file, std::size_t line,
                               std::string const& message)
{
    std::string text = std::string("::") + command + ' ';
    if (!file.is_empty())
        text += "file=" + escaped(file, true) + ",line=" + std::to_string(line) + ',';
    text += "title=" + escaped(m_paths.current_case(), true) + "::" + escaped(message, false) + '\n';
    out() << text;
    out().flush();
}

// The table's "github" row.
std::unique_ptr<reporter> make_github(reporter_target const& target)
{
    return reporters::make<github_reporter>(target);
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
