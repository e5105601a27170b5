// The JUnit XML report, written case by case with the closing tags rewritten after each case.
#ifndef VARNO_TEST_IMPL_JUNIT_WRITER_IPP
#define VARNO_TEST_IMPL_JUNIT_WRITER_IPP

#include <varno/test/reporters/junit_writer.hpp>

#include <varno/test/reporters/records_reporter.hpp>
#include <varno/test/utils/xml_printer.hpp>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace output {

namespace {

// Room left in a rewritten start tag for its counts and time to grow: five counts of up to ten
// digits more each and a time of up to twelve more.
constexpr std::size_t TAG_GROWTH_ROOM = 80;

char const* const CLOSING_SUITE = "</testsuite>\n";
char const* const CLOSING_ROOT = "</testsuites>\n";

std::string escaped(std::string const& text)
{
    std::ostringstream os;
    print_escaped(os, text);
    return os.str();
}

// An attribute's value keeps its line breaks and tabs as character references: a reader
// normalises the raw characters of an attribute to blanks, so a message of several lines would
// reach a CI server as one.
std::string attr(char const* name, std::string const& value)
{
    std::string text = escaped(value);
    for (std::size_t at = 0; (at = text.find_first_of("\n\r\t", at)) != std::string::npos;) {
        std::string const reference = text[at] == '\n' ? "&#10;" : text[at] == '\r' ? "&#13;" : "&#9;";
        text.replace(at, 1, reference);
        at += reference.size();
    }
    return std::string(" ") + name + "=\"" + text + '"';
}

std::string attr(char const* name, counter_t value)
{
    return std::string(" ") + name + "=\"" + std::to_string(value) + '"';
}

// Seconds with three decimals, as JUnit consumers read them. Composed from whole milliseconds
// rather than by printf, whose decimal point follows the C library's locale ("1,513" after
// setlocale(LC_ALL, "") under a German locale).
std::string seconds(double s)
{
    unsigned long long const ms = s > 0 ? static_cast<unsigned long long>(s * 1000.0 + 0.5) : 0;
    std::string fraction = std::to_string(ms % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(ms / 1000) + '.' + fraction;
}

std::string padded(std::string tag, std::size_t room)
{
    // The padding stands inside the tag, before its '>', where XML allows white space.
    if (tag.size() < room)
        tag.insert(tag.size() - 1, room - tag.size(), ' ');
    return tag;
}

std::string position(failure_record const& f)
{
    if (f.file.empty())
        return std::string();
    return f.file + "(" + std::to_string(f.line) + "): ";
}

char const* error_type(std::string const& message)
{
    if (message.rfind("signal: SIGALRM", 0) == 0)
        return "timeout";
    if (message.rfind("signal: ", 0) == 0)
        return "signal";
    if (message.find("before the run finished") != std::string::npos)
        return "premature exit";
    return "exception";
}

std::string case_element(case_record const& r)
{
    std::string e = "<testcase" + attr("name", r.name) + attr("classname", r.suite_path);
    if (!r.file.is_empty())
        e += attr("file", std::string(r.file.begin(), r.file.end())) + attr("line", counter_t(r.line));
    e += " time=\"" + seconds(r.wall_time) + '"' + attr("assertions", r.assertions);

    failure_record const* first = r.first_failure();
    if (r.status == case_record::skipped) {
        e += "><skipped" + attr("message", r.skip_reason) + "/></testcase>\n";
        return e;
    }
    if (r.status == case_record::passed || first == nullptr) {
        // A failed case without a recorded failure (one that failed fewer assertions than it
        // expected is a pass) still shows as failed.
        if (r.status == case_record::passed)
            return e + "/>\n";
        e += "><failure message=\"the test case failed\" type=\"failure\"/></testcase>\n";
        return e;
    }
    bool const is_error = r.status == case_record::error;
    char const* const element = is_error ? "error" : "failure";
    e += "><";
    e += element;
    e += attr("message", first->message);
    e += " type=\"";
    e += is_error ? error_type(first->message) : "assertion";
    e += "\">";
    // The body lists every failure with its position, so a reader sees all of them in one place.
    std::string body;
    for (failure_record const& f : r.failures) {
        body += position(f) + f.message + '\n';
        if (!f.context.empty())
            body += f.context + '\n';
    }
    e += escaped(body);
    e += "</";
    e += element;
    e += "></testcase>\n";
    return e;
}

} // namespace

junit_writer::junit_writer()
    : m_fd(-1), m_write_failed(false), m_end(0), m_root_tag_at(0), m_root_tag_room(0), m_suite_open(false), m_suite_tag_at(0),
      m_suite_tag_room(0), m_suite_index(0), m_suite_tests(0), m_suite_failures(0), m_suite_errors(0),
      m_suite_skipped(0), m_suite_time(0)
{
}

junit_writer::~junit_writer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool junit_writer::open(std::string const& path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_write_failed = false;
    return m_fd >= 0;
}

bool junit_writer::close()
{
    if (m_fd < 0)
        return !m_write_failed;
    bool const closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed && !m_write_failed;
}

void junit_writer::write_at(std::string const& text, long long offset)
{
    // After a failed write the file is written no more: a later write at a larger offset would
    // leave a hole, a rewritten tag would claim cases the file lacks.
    if (m_fd < 0 || m_write_failed)
        return;
    char const* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t const n = ::pwrite(m_fd, p, left, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A full disk must not stop the run; the file is then incomplete, and the run fails
            // when it ends.
            m_write_failed = true;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        offset += n;
    }
}

std::string junit_writer::root_tag(run_summary const& s) const
{
    return "<testsuites" + attr("name", s.master_suite_name) + attr("tests", s.tests) +
           attr("failures", s.failures) + attr("errors", s.errors) + attr("skipped", s.skipped) + " time=\"" +
           seconds(s.wall_time) + "\"" + attr("timestamp", m_timestamp) + ">";
}

std::string junit_writer::suite_tag() const
{
    return "<testsuite" + attr("name", m_suite_path) + attr("tests", m_suite_tests) +
           attr("failures", m_suite_failures) + attr("errors", m_suite_errors) +
           attr("skipped", m_suite_skipped) + " time=\"" + seconds(m_suite_time) + "\"" +
           attr("timestamp", m_timestamp) + attr("hostname", m_hostname) +
           attr("id", counter_t(m_suite_index)) + attr("package", m_suite_path) + ">";
}

void junit_writer::rewrite_tags(run_summary const& s)
{
    // A tag that outgrew its room (never with counts that fit in memory) is left as it was rather
    // than overwrite what follows it.
    if (m_suite_open) {
        std::string const tag = suite_tag();
        if (tag.size() <= m_suite_tag_room)
            write_at(padded(tag, m_suite_tag_room), m_suite_tag_at);
    }
    std::string const root = root_tag(s);
    if (root.size() <= m_root_tag_room)
        write_at(padded(root, m_root_tag_room), m_root_tag_at);
}

void junit_writer::run_started(run_summary const& summary)
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::snprintf(host, sizeof host, "localhost");
    m_hostname = host;

    std::time_t const start = static_cast<std::time_t>(summary.start_time);
    std::tm utc{};
    gmtime_r(&start, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    m_timestamp = stamp;

    m_suite_open = false;
    m_suite_index = 0;

    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    m_root_tag_at = static_cast<long long>(head.size());
    std::string const root = root_tag(summary);
    m_root_tag_room = root.size() + TAG_GROWTH_ROOM;
    head += padded(root, m_root_tag_room) + '\n';
    // The seed of a shuffled run, so that a failing order can be replayed with --random=SEED.
    if (summary.random_seed != 0)
        head += "<properties><property name=\"random_seed\" value=\"" + std::to_string(summary.random_seed) +
                "\"/></properties>\n";
    m_end = static_cast<long long>(head.size());
    write_at(head + CLOSING_ROOT, 0);
}

void junit_writer::case_finished(case_record const& record, run_summary const& so_far)
{
    std::string text;
    if (!m_suite_open || record.suite_path != m_suite_path) {
        if (m_suite_open)
            text += CLOSING_SUITE;
        m_suite_path = record.suite_path;
        m_suite_tests = m_suite_failures = m_suite_errors = m_suite_skipped = 0;
        m_suite_time = 0;
        m_suite_open = true;
        m_suite_tag_at = m_end + static_cast<long long>(text.size());
        std::string const tag = suite_tag();
        m_suite_tag_room = tag.size() + TAG_GROWTH_ROOM;
        text += padded(tag, m_suite_tag_room) + '\n';
        ++m_suite_index;
    }
    ++m_suite_tests;
    switch (record.status) {
    case case_record::failed:
        ++m_suite_failures;
        break;
    case case_record::error:
        ++m_suite_errors;
        break;
    case case_record::skipped:
        ++m_suite_skipped;
        break;
    case case_record::passed:
        break;
    }
    m_suite_time += record.wall_time;
    text += case_element(record);
    long long const new_end = m_end + static_cast<long long>(text.size());
    text += CLOSING_SUITE;
    text += CLOSING_ROOT;
    write_at(text, m_end);
    m_end = new_end;
    rewrite_tags(so_far);
}

void junit_writer::run_finished(run_summary const& summary)
{
    rewrite_tags(summary);
}

} // namespace output

namespace reporters {

namespace {

class junit_reporter : public records_reporter<output::junit_writer> {
public:
    using records_reporter::records_reporter;
    bool close() override { return writer().close(); }
};

} // namespace

// The table's "junit" row: the report on the file it is given, which it writes itself.
std::unique_ptr<reporter> make_junit(reporter_target const& target)
{
    auto junit = std::make_unique<output::junit_writer>();
    if (!junit->open(target.file))
        throw std::logic_error("the JUnit file \"" + target.file + "\" could not be opened for writing");
    return std::unique_ptr<reporter>(new junit_reporter(target, std::move(junit)));
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
