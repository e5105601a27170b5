// The test cases whose result differed between the repeats of a run.
#ifndef VARNO_TEST_IMPL_REPEAT_DIFFERENCES_REPORT_IPP
#define VARNO_TEST_IMPL_REPEAT_DIFFERENCES_REPORT_IPP

#include <varno/test/output/repeat_differences_report.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace output {

namespace {

void print_count(std::ostream& ostr, char const* what, counter_t n, bool& first)
{
    if (n == 0)
        return;
    ostr << (first ? " " : ", ") << what << ' ' << n << (n == 1 ? " time" : " times");
    first = false;
}

} // namespace

repeat_differences_report::repeat_differences_report() : m_repeats(0) {}

repeat_differences_report::~repeat_differences_report() = default;

void repeat_differences_report::run_started(run_summary const&) {}

void repeat_differences_report::case_finished(case_record const& record, run_summary const&)
{
    std::string path = selection_path(record);
    auto found = m_index.find(path);
    if (found == m_index.end()) {
        found = m_index.emplace(path, m_cases.size()).first;
        m_cases.push_back(outcomes{std::move(path)});
    }
    outcomes& o = m_cases[found->second];
    switch (record.status) {
    case case_record::passed:
        ++o.passed;
        break;
    case case_record::skipped:
        ++o.skipped;
        break;
    default:
        ++o.failed;
        break;
    }
}

void repeat_differences_report::run_finished(run_summary const&) {}

void repeat_differences_report::print(std::ostream& ostr) const
{
    std::vector<outcomes const*> differed;
    for (outcomes const& o : m_cases) {
        counter_t const total = o.passed + o.failed + o.skipped;
        // A case that did not run in every repeat (the run stopped early) differed as well.
        if (total != m_repeats || (o.passed != total && o.failed != total && o.skipped != total))
            differed.push_back(&o);
    }
    ostr << '\n';
    if (differed.empty()) {
        ostr << "No test case's result differed between the " << m_repeats << " repeats\n";
        return;
    }
    ostr << "Test cases whose result differed between the " << m_repeats << " repeats:\n";
    for (outcomes const* o : differed) {
        ostr << "  " << o->path << ':';
        bool first = true;
        print_count(ostr, "passed", o->passed, first);
        print_count(ostr, "failed", o->failed, first);
        print_count(ostr, "skipped", o->skipped, first);
        counter_t const missing = m_repeats - (o->passed + o->failed + o->skipped);
        print_count(ostr, "not run", missing, first);
        ostr << '\n';
    }
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
