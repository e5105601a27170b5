// One HTML page of the whole run: written case by case into the tree, with the totals, the
// failures and the chart written at the end and shown on top.
#ifndef VARNO_TEST_IMPL_HTML_REPORT_WRITER_IPP
#define VARNO_TEST_IMPL_HTML_REPORT_WRITER_IPP

#include <varno/test/reporters/html_report_writer.hpp>
#include <varno/test/reporters/records_reporter.hpp>
#include <varno/test/utils/readable_duration.hpp>
#include <varno/test/utils/xml_printer.hpp>

#include <algorithm>
#include <ctime>
#include <memory>
#include <ostream>

namespace varno {
namespace unit_test {
namespace output {

namespace {

// Inline so that the page opens anywhere, from an artifact store or a mail, with no network.
// The summary, the failures and the chart come last in the file but first on the page.
char const PAGE_STYLE[] = R"css(
:root { --passed: #1a7f37; --failed: #cf222e; --error: #8b0000; --skipped: #9a6700; --muted: #59636e; }
body { font: 14px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif; margin: 0; color: #1f2328; background: #f6f8fa; }
main { display: flex; flex-direction: column; max-width: 1100px; margin: 0 auto; padding: 16px; gap: 16px; }
main > section, main > header { background: #fff; border: 1px solid #d0d7de; border-radius: 6px; padding: 12px 16px; }
#summary { order: 1; } #failures { order: 2; } #time { order: 3; } #tree { order: 4; }
h1 { font-size: 22px; margin: 0 0 4px; } h2 { font-size: 17px; margin: 0 0 8px; } h3 { font-size: 14px; margin: 8px 0 4px; }
.verdict-text { font-size: 18px; font-weight: 600; margin: 0 0 8px; }
#summary.passed { border-left: 6px solid var(--passed); } #summary.failed { border-left: 6px solid var(--failed); }
#summary.passed .verdict-text { color: var(--passed); } #summary.failed .verdict-text { color: var(--failed); }
.totals { display: flex; flex-wrap: wrap; gap: 6px 24px; margin: 0; }
.totals div { display: flex; flex-direction: column; } .totals dt { color: var(--muted); font-size: 12px; } .totals dd { margin: 0; font-weight: 600; }
.result { display: inline-block; min-width: 4.5em; font-weight: 600; color: var(--failed); }
.failure { border-top: 1px solid #d0d7de; padding: 6px 0; } .failure h3 { font-family: ui-monospace, monospace; overflow-wrap: anywhere; }
.failure ul { margin: 0; padding-left: 20px; } .failure li { margin: 2px 0; }
.where { font-family: ui-monospace, monospace; color: var(--muted); } .message { font-family: ui-monospace, monospace; white-space: pre-wrap; overflow-wrap: anywhere; }
.context { margin: 2px 0 0; padding: 4px 8px; background: #f6f8fa; border-radius: 4px; white-space: pre-wrap; overflow-wrap: anywhere; }
#filter { display: flex; flex-wrap: wrap; gap: 12px; align-items: center; margin-bottom: 8px; }
#filter input { width: 22em; padding: 3px 6px; } #filter-count { color: var(--muted); }
details.suite { margin-left: 14px; } #tree > details.suite { margin-left: 0; }
details.suite > summary { cursor: pointer; font-weight: 600; padding: 1px 0; }
details.suite.has-failures > summary > .name { color: var(--failed); }
.suite-totals { font-weight: normal; color: var(--muted); margin-left: 8px; }
.case { margin-left: 30px; padding: 1px 0; font-family: ui-monospace, monospace; overflow-wrap: anywhere; }
.case::before { display: inline-block; min-width: 6em; font-family: system-ui, sans-serif; font-weight: 600; }
.case.passed::before { content: "passed"; color: var(--passed); } .case.failed::before { content: "failed"; color: var(--failed); }
.case.error::before { content: "error"; color: var(--error); } .case.skipped::before { content: "skipped"; color: var(--skipped); }
.case i { font-style: normal; color: var(--muted); margin-left: 8px; }
.case a { color: inherit; }
svg text { font: 12px system-ui, sans-serif; fill: #1f2328; } svg rect { fill: #54aeff; } svg rect.failed { fill: var(--failed); }
)css";

// Adds the filter (by name or path, by result; also from the page's address, as in
// "?filter=text&result=failed") and each suite's totals. It reads the page and never writes
// markup, so no name or message from the run can become code.
char const PAGE_SCRIPT[] = R"js(
(function () {
  'use strict';
  // The same units and digits as the times the page was written with.
  function readable(micros) {
    var value = micros, unit = ' us';
    if (micros >= 999500) { value = micros / 1e6; unit = ' s'; }
    else if (micros >= 999.5) { value = micros / 1e3; unit = ' ms'; }
    var decimals = (value >= 99.95 || unit === ' us') ? 0 : value >= 9.995 ? 1 : 2;
    return value.toFixed(decimals) + unit;
  }
  var cases = Array.prototype.slice.call(document.querySelectorAll('#tree .case'));
  var suites = Array.prototype.slice.call(document.querySelectorAll('#tree details.suite'));
  suites.forEach(function (suite) {
    var members = suite.querySelectorAll('.case'), bad = 0, micros = 0;
    for (var i = 0; i < members.length; ++i) {
      if (members[i].classList.contains('failed') || members[i].classList.contains('error')) ++bad;
      micros += parseInt(members[i].getAttribute('data-us'), 10) || 0;
    }
    var totals = suite.querySelector(':scope > summary > .suite-totals');
    totals.textContent = members.length + (members.length === 1 ? ' case' : ' cases') +
        (bad ? ', ' + bad + ' failed' : '') + ', ' + readable(micros);
    // Marked, not opened: the failures are listed above the tree, and opening every suite
    // with a failure would lay out all of a large run's rows.
    if (bad) suite.classList.add('has-failures');
  });
  var box = document.getElementById('filter-text');
  var pick = document.getElementById('filter-result');
  var count = document.getElementById('filter-count');
  var query = new URLSearchParams(window.location.search);
  if (query.has('filter')) box.value = query.get('filter');
  if (query.has('result')) pick.value = query.get('result');
  function apply() {
    var text = box.value.toLowerCase(), result = pick.value, shown = 0;
    var filtering = text !== '' || result !== 'all';
    cases.forEach(function (c) {
      var keep = (text === '' || c.getAttribute('data-path').toLowerCase().indexOf(text) >= 0) &&
                 (result === 'all' || c.classList.contains(result));
      if (c.hidden === keep) c.hidden = !keep;
      if (keep) ++shown;
    });
    suites.forEach(function (suite) {
      var any = suite.querySelector('.case:not([hidden])') !== null;
      if (suite.hidden === any) suite.hidden = !any;
      if (filtering && any && !suite.open) suite.open = true;
    });
    count.textContent = shown + ' of ' + cases.length + ' test cases shown';
  }
  box.addEventListener('input', apply);
  pick.addEventListener('change', apply);
  if (box.value !== '' || pick.value !== 'all') apply();
  else count.textContent = cases.length + ' of ' + cases.length + ' test cases shown';
})();
)js";

char const* status_word(case_record::status_type status)
{
    switch (status) {
    case case_record::passed:
        return "passed";
    case case_record::failed:
        return "failed";
    case case_record::error:
        return "error";
    case case_record::skipped:
        return "skipped";
    }
    return "";
}

std::vector<std::string> split_path(std::string const& path)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    while (!path.empty()) {
        std::string::size_type const slash = path.find('/', from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return parts;
}

std::string case_path(case_record const& record)
{
    return record.suite_path.empty() ? record.name : record.suite_path + '/' + record.name;
}

unsigned long long whole_microseconds(double seconds)
{
    return seconds > 0 ? static_cast<unsigned long long>(seconds * 1e6 + 0.5) : 0;
}

void write_escaped(std::ostream& output, std::string const& text)
{
    print_escaped(output, text);
}

// One horizontal bar a row, its length the row's share of the longest.
void write_bars(std::ostream& output, std::vector<std::pair<std::string, double>> const& rows,
                char const* label)
{
    double longest = 0;
    for (auto const& row : rows)
        longest = std::max(longest, row.second);
    unsigned const row_height = 20, label_width = 420, bar_width = 460;
    output << "<svg class=\"chart\" role=\"img\" aria-label=\"" << label << "\" viewBox=\"0 0 "
           << (label_width + bar_width + 80) << ' ' << (row_height * rows.size() + 4)
           << "\" width=\"100%\" preserveAspectRatio=\"xMinYMin meet\">\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        unsigned const y = unsigned(i) * row_height;
        unsigned const length =
            longest > 0 ? std::max(1u, static_cast<unsigned>(rows[i].second / longest * bar_width)) : 1u;
        output << "<g><title>";
        write_escaped(output, rows[i].first);
        output << ": " << readable_duration(rows[i].second) << "</title><text x=\"" << (label_width - 6)
               << "\" y=\"" << (y + 14) << "\" text-anchor=\"end\">";
        // A long path keeps its end, where the case's own name is.
        std::string const& path = rows[i].first;
        write_escaped(output, path.size() > 60 ? "\xE2\x80\xA6" + path.substr(path.size() - 59) : path);
        output << "</text><rect x=\"" << label_width << "\" y=\"" << (y + 3) << "\" width=\"" << length
               << "\" height=\"" << (row_height - 6) << "\"/><text x=\"" << (label_width + length + 6)
               << "\" y=\"" << (y + 14) << "\">" << readable_duration(rows[i].second) << "</text></g>\n";
    }
    output << "</svg>\n";
}

} // namespace

html_report_writer::html_report_writer(std::ostream& output) : m_output(output), m_passed(0) {}

html_report_writer::~html_report_writer() = default;

void html_report_writer::run_started(run_summary const& summary)
{
    m_open_suites.clear();
    m_failed.clear();
    m_suite_time.clear();
    m_slowest.clear();
    m_passed = 0;

    std::ostream& out = m_output;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Varno.Test: ";
    write_escaped(out, summary.master_suite_name);
    out << "</title>\n<style>" << PAGE_STYLE << "</style>\n</head>\n<body>\n<main>\n"
        << "<section id=\"tree\">\n<h2>Test cases</h2>\n<div id=\"filter\">"
           "<label>Filter <input id=\"filter-text\" type=\"search\" placeholder=\"name or path\"></label> "
           "<label>Result <select id=\"filter-result\"><option value=\"all\">all</option>"
           "<option value=\"passed\">passed</option><option value=\"failed\">failed</option>"
           "<option value=\"error\">error</option><option value=\"skipped\">skipped</option></select></label> "
           "<span id=\"filter-count\"></span></div>\n";
    out.flush();
}

void html_report_writer::open_suites_for(std::vector<std::string> const& path)
{
    std::size_t common = 0;
    while (common < m_open_suites.size() && common < path.size() && m_open_suites[common] == path[common])
        ++common;
    close_suites(common);
    for (std::size_t i = common; i < path.size(); ++i) {
        m_open_suites.push_back(path[i]);
        std::string full;
        for (std::string const& name : m_open_suites)
            full += (full.empty() ? "" : "/") + name;
        m_output << "<details class=\"suite\"" << (i == 0 ? " open" : "") << " data-path" << attr_value()
                 << full << "><summary><span class=\"name\">";
        write_escaped(m_output, path[i]);
        m_output << "</span><span class=\"suite-totals\"></span></summary>\n";
    }
}

void html_report_writer::close_suites(std::size_t keep)
{
    while (m_open_suites.size() > keep) {
        m_output << "</details>\n";
        m_open_suites.pop_back();
    }
}

void html_report_writer::note_time(case_record const& record, std::string const& path)
{
    std::string suite;
    for (std::string const& name : split_path(record.suite_path)) {
        suite += (suite.empty() ? "" : "/") + name;
        m_suite_time[suite] += record.wall_time;
    }

    auto const slower = [](timed_case const& a, timed_case const& b) { return a.wall_time > b.wall_time; };
    if (m_slowest.size() == chart_cases && !(record.wall_time > m_slowest.back().wall_time))
        return;
    timed_case entry{record.wall_time, path};
    m_slowest.insert(std::upper_bound(m_slowest.begin(), m_slowest.end(), entry, slower), std::move(entry));
    if (m_slowest.size() > chart_cases)
        m_slowest.pop_back();
}

void html_report_writer::case_finished(case_record const& record, run_summary const&)
{
    std::string const path = case_path(record);
    open_suites_for(split_path(record.suite_path));

    char const* const word = status_word(record.status);
    std::ostream& out = m_output;
    // As few elements as a row can have, since a run may have a hundred thousand: the result word
    // comes from the style, by the row's class.
    out << "<div class=\"case " << word << "\" data-path" << attr_value() << path << " data-us=\""
        << whole_microseconds(record.wall_time) << "\">";
    bool const failed = record.status == case_record::failed || record.status == case_record::error;
    if (failed)
        out << "<a href=\"#failure-" << m_failed.size() << "\">";
    write_escaped(out, record.name);
    if (failed)
        out << "</a>";
    out << "<i>";
    if (record.status == case_record::skipped)
        write_escaped(out, record.skip_reason);
    else
        out << readable_duration(record.wall_time);
    out << "</i></div>\n";

    if (record.status == case_record::passed)
        ++m_passed;
    if (failed)
        m_failed.push_back(record);
    if (record.status != case_record::skipped)
        note_time(record, path);
}

void html_report_writer::write_summary(run_summary const& summary)
{
    std::ostream& out = m_output;
    counter_t const bad = summary.failures + summary.errors;
    out << "<header id=\"summary\" class=\"" << (bad == 0 ? "passed" : "failed") << "\">\n<h1>Varno.Test: ";
    write_escaped(out, summary.master_suite_name);
    out << "</h1>\n<p class=\"verdict-text\">";
    if (bad == 0 && summary.skipped == 0)
        out << "All " << m_passed << " test case" << (m_passed == 1 ? "" : "s") << " passed";
    else if (bad == 0)
        out << m_passed << " test case" << (m_passed == 1 ? "" : "s") << " passed, " << summary.skipped
            << " skipped";
    else
        out << bad << " of " << summary.tests << " test case" << (summary.tests == 1 ? "" : "s") << " failed";
    out << "</p>\n<dl class=\"totals\">";
    auto const total = [&out](char const* name, char const* id, auto const& value) {
        out << "<div><dt>" << name << "</dt><dd id=\"" << id << "\">" << value << "</dd></div>";
    };
    total("test cases", "total-tests", summary.tests);
    total("passed", "total-passed", m_passed);
    total("failed", "total-failed", summary.failures);
    total("errors", "total-errors", summary.errors);
    total("skipped", "total-skipped", summary.skipped);
    total("wall time", "total-time", readable_duration(summary.wall_time));
    if (summary.random_seed != 0)
        total("random seed", "random-seed", summary.random_seed);
    if (summary.start_time != 0) {
        std::time_t const start = static_cast<std::time_t>(summary.start_time);
        std::tm utc{};
        char text[32] = "";
        if (gmtime_r(&start, &utc) != nullptr)
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
        total("started", "start-time", text);
    }
    out << "</dl>\n</header>\n";
}

void html_report_writer::write_failures()
{
    std::ostream& out = m_output;
    out << "<section id=\"failures\">\n<h2>Failures</h2>\n";
    if (m_failed.empty())
        out << "<p>None.</p>\n";
    for (std::size_t i = 0; i < m_failed.size(); ++i) {
        case_record const& record = m_failed[i];
        out << "<article class=\"failure\" id=\"failure-" << i << "\"><h3><span class=\"result\">"
            << status_word(record.status) << "</span> ";
        write_escaped(out, case_path(record));
        out << "</h3>\n<ul>\n";
        for (failure_record const& f : record.failures) {
            out << "<li><span class=\"where\">";
            if (f.file.empty())
                out << "unknown location";
            else {
                write_escaped(out, f.file);
                out << '(' << f.line << ')';
            }
            out << "</span> <span class=\"message\">";
            write_escaped(out, f.message);
            out << "</span>";
            if (!f.context.empty()) {
                out << "<pre class=\"context\">";
                write_escaped(out, f.context);
                out << "</pre>";
            }
            out << "</li>\n";
        }
        out << "</ul></article>\n";
    }
    out << "</section>\n";
}

void html_report_writer::write_chart()
{
    std::vector<std::pair<std::string, double>> suites(m_suite_time.begin(), m_suite_time.end());
    // The master suite's time is the whole run's; the suites below it say where it went.
    if (suites.size() > 1)
        suites.erase(std::remove_if(suites.begin(), suites.end(),
                                    [](auto const& s) { return s.first.find('/') == std::string::npos; }),
                     suites.end());
    // Slowest first; equal times keep the order of the names.
    std::sort(suites.begin(), suites.end(), [](auto const& a, auto const& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (suites.size() > chart_cases)
        suites.resize(chart_cases);

    std::vector<std::pair<std::string, double>> cases;
    for (timed_case const& c : m_slowest)
        cases.emplace_back(c.path, c.wall_time);

    std::ostream& out = m_output;
    out << "<section id=\"time\">\n<h2>Where the time went</h2>\n";
    if (cases.empty()) {
        out << "<p>No test case ran.</p>\n";
    } else {
        out << "<h3>By suite</h3>\n";
        write_bars(out, suites, "wall time by suite");
        out << "<h3>Slowest test cases</h3>\n";
        write_bars(out, cases, "slowest test cases");
    }
    out << "</section>\n";
}

void html_report_writer::run_finished(run_summary const& summary)
{
    close_suites(0);
    m_output << "</section>\n";
    write_summary(summary);
    write_failures();
    write_chart();
    m_output << "</main>\n<script>" << PAGE_SCRIPT << "</script>\n</body>\n</html>\n";
    m_output.flush();
}

} // namespace output

namespace reporters {

// The table's "html" row.
std::unique_ptr<reporter> make_html(reporter_target const& target)
{
    return std::unique_ptr<reporter>(new records_reporter<output::html_report_writer>(
        target, std::make_unique<output::html_report_writer>(target.out)));
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
