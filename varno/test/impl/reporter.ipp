// The one table of the library's reporters, and the registry of those a program adds.
#ifndef VARNO_TEST_IMPL_REPORTER_IPP
#define VARNO_TEST_IMPL_REPORTER_IPP

#include <varno/test/reporters/reporter.hpp>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace varno {
namespace unit_test {

reporter::reporter(reporter_target const& target) : m_out(target.out) {}

reporter::~reporter() = default;

void reporter::finish() {}

bool reporter::close()
{
    return true;
}

bool reporter::shows_unit_times() const
{
    return false;
}

namespace reporters {

// The library's reporters, one row each. The columns:
//   id         the name --reporter takes; the row's reporter is made by make_<id>, defined with
//              the reporter (in its impl/*.ipp)
//   whole      true when the reporter writes its file itself and must be given one
//   file noun  how the messages about its file name the output
//   description  what --list_reporters says it writes
// A new reporter is its own files and one more row.
// clang-format off
#define VARNO_TEST_REPORTER_TABLE(ROW)                                                                       \
    ROW(log_hrf, false, "log", "the test log, human-readable, at --log_level")                               \
    ROW(log_xml, false, "XML log", "the test log in XML, at --log_level")                                    \
    ROW(report_hrf, false, "report", "the final report, plain, at --report_level")                           \
    ROW(report_xml, false, "XML report", "the final report in XML, at --report_level")                       \
    ROW(junit, true, "JUnit", "a JUnit XML report, whole after every test case")                             \
    ROW(html, false, "HTML report", "a self-contained HTML page of the whole run")                           \
    ROW(slowest, false, "slowest cases",                                                                     \
        "the slowest test cases (--show_slowest of them, else 10) and the run's wall time")                 \
    ROW(tap, false, "TAP", "TAP version 14: a test point per test case, YAML diagnostics for failures")     \
    ROW(json, false, "JSON Lines", "JSON Lines: one JSON object per event of the run, one a line")          \
    ROW(github, false, "GitHub annotations",                                                                 \
        "GitHub Actions workflow commands: an annotation for every failure and warning")
// clang-format on

#define VARNO_TEST_REPORTER_FACTORY(id, ...) std::unique_ptr<reporter> make_##id(reporter_target const& target);
VARNO_TEST_REPORTER_TABLE(VARNO_TEST_REPORTER_FACTORY)
#undef VARNO_TEST_REPORTER_FACTORY

namespace {

#define VARNO_TEST_REPORTER_ROW(id, whole, file_noun, description) {#id, description, &make_##id, whole, file_noun},
reporter_entry const s_table[] = {VARNO_TEST_REPORTER_TABLE(VARNO_TEST_REPORTER_ROW)};
#undef VARNO_TEST_REPORTER_ROW

struct program_reporters {
    std::vector<reporter_entry> added;
    // Names registered twice: the framework refuses to start with them.
    std::vector<std::string> taken_twice;
};

program_reporters& s_program_reporters()
{
    static program_reporters the_inst;
    return the_inst;
}

} // namespace

std::vector<reporter_entry> all()
{
    std::vector<reporter_entry> every(std::begin(s_table), std::end(s_table));
    std::vector<reporter_entry> const& added = s_program_reporters().added;
    every.insert(every.end(), added.begin(), added.end());
    return every;
}

reporter_entry const* find(std::string const& name)
{
    for (reporter_entry const& e : s_table)
        if (name == e.name)
            return &e;
    for (reporter_entry const& e : s_program_reporters().added)
        if (name == e.name)
            return &e;
    return nullptr;
}

void list(std::ostream& os)
{
    std::vector<reporter_entry> const every = all();
    std::size_t width = 0;
    for (reporter_entry const& e : every)
        width = std::max(width, std::strlen(e.name));
    os << "Reporters, each added by --reporter=NAME (to standard output) or --reporter=NAME:FILE:\n";
    for (reporter_entry const& e : every) {
        os << "  " << e.name << std::string(width - std::strlen(e.name) + 2, ' ') << e.description;
        if (e.writes_its_file)
            os << " (a FILE must be named)";
        os << '\n';
    }
}

registrar::registrar(char const* name, reporter_factory make, char const* description)
{
    program_reporters& program = s_program_reporters();
    if (find(name) != nullptr)
        program.taken_twice.push_back(name);
    else
        program.added.push_back(reporter_entry{name, description ? description : "", make, false, "reporter"});
}

} // namespace reporters

namespace ut_detail {

void check_reporter_names()
{
    std::vector<std::string> const& twice = reporters::s_program_reporters().taken_twice;
    if (!twice.empty())
        throw std::logic_error("two reporters are called \"" + twice.front() +
                               "\"; VARNO_TEST_REPORTER needs a name of its own for each");
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#undef VARNO_TEST_REPORTER_TABLE

#endif
