// Auto-registration: the records written at static initialisation, and the building of the
// master test suite from them, with the run-test selection and what the tree listing shows.
#ifndef VARNO_TEST_IMPL_AUTO_REGISTRATION_IPP
#define VARNO_TEST_IMPL_AUTO_REGISTRATION_IPP

#include <varno/test/auto_registration.hpp>
#include <varno/test/detail/run_test_filter.hpp>
#include <varno/test/detail/shared_fixture_runs.hpp>
#include <varno/test/detail/test_tree_listing.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/shared_fixture.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

enum class record_kind {
    test_case,
    suite_begin,
    suite_end,
    expected_failures,
    timeout,
    generated,
    labels,
    suite_labels,
    suite_fixture,
    disabled
};

// One declaration. Names and file names are the program's string literals, which live as long
// as the program.
struct auto_record {
    record_kind kind;
    char const* name;
    auto_test_func func;
    counter_t number;
    char const* file;
    std::size_t line;
    generated_cases* cases = nullptr;
    char const* const* labels = nullptr; // `number` of them
    shared_fixture_type const* fixture = nullptr;
    char const* reason = nullptr; // why a case is disabled
};

struct auto_translation_unit {
    void const* key;
    std::vector<auto_record> records;
};

struct auto_registry {
    std::vector<auto_translation_unit> translation_units; // in the order of their first record
    bool out_of_memory = false;
};

auto_registry& s_auto_registry()
{
    static auto_registry registry;
    return registry;
}

// Called from static initialisation, where an exception could only end the program: a failure
// to record is kept and reported when the tree is built.
void add_record(void const* tu_key, auto_record const& record) noexcept
{
    auto_registry& registry = s_auto_registry();
    try {
        std::vector<auto_translation_unit>& units = registry.translation_units;
        // A file's records arrive together, so its entry is nearly always the last one.
        auto unit = units.rbegin();
        while (unit != units.rend() && unit->key != tu_key)
            ++unit;
        if (unit == units.rend()) {
            units.push_back(auto_translation_unit{tu_key, {}});
            unit = units.rbegin();
        }
        unit->records.push_back(record);
    } catch (std::bad_alloc const&) {
        registry.out_of_memory = true;
    }
}

// The tree as declared, before it is selected from and turned into test units.
struct auto_node {
    bool is_suite;
    char const* name;
    auto_test_func func;
    counter_t expected_failures;
    unsigned int timeout;
    char const* file;
    std::size_t line;
    std::vector<std::unique_ptr<auto_node>> members;
    // Members by name, so that a suite of many thousands of cases is still built in linear time.
    std::unordered_map<std::string_view, auto_node*> members_by_name;
    // A generated test case: its set and its element; its name is kept in `owned_name`.
    generated_cases const* generator;
    std::size_t index;
    std::string owned_name;
    // Its own labels; a suite's apply to everything beneath it.
    std::vector<char const*> labels;
    // A suite's fixtures, shared by every test case beneath it, in declaration order.
    std::vector<shared_fixture_type const*> fixtures;
    // A disabled test case: why, and where the decorator stands; it runs only when named.
    char const* disabled_reason = nullptr;
    char const* disabled_file = nullptr;
    std::size_t disabled_line = 0;
    bool named = false;

    auto_node* find(char const* member_name) const
    {
        auto member = members_by_name.find(member_name);
        return member == members_by_name.end() ? nullptr : member->second;
    }

    auto_node& add(std::unique_ptr<auto_node> member)
    {
        auto_node& added = *member;
        members_by_name.emplace(added.name, &added);
        members.push_back(std::move(member));
        return added;
    }
};

std::string location(char const* file, std::size_t line)
{
    return std::string(file) + "(" + std::to_string(line) + "): ";
}

// An open suite while a file's records are replayed, with the decorators waiting for their case.
struct open_scope {
    auto_node* suite;
    auto_record const* begin; // null for the master suite
    std::string path;         // names below the master suite joined by '/', for messages
    std::vector<auto_record const*> decorators;
};

std::string member_path(open_scope const& scope, char const* name)
{
    return scope.path.empty() ? std::string(name) : scope.path + "/" + name;
}

char const* decorator_macro(record_kind kind)
{
    return kind == record_kind::timeout    ? "VARNO_AUTO_TEST_CASE_TIMEOUT"
           : kind == record_kind::labels   ? "VARNO_AUTO_TEST_CASE_LABELS"
           : kind == record_kind::disabled ? "VARNO_AUTO_TEST_CASE_DISABLED"
                                           : "VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES";
}

// A label must survive the selection syntax, the listing and CTest's list of labels unchanged.
bool is_valid_label(char const* label)
{
    if (label == nullptr || *label == '\0')
        return false;
    for (char const* c = label; *c != '\0'; ++c)
        if (std::isspace(static_cast<unsigned char>(*c)) || std::strchr(",/@*;", *c) != nullptr)
            return false;
    return true;
}

// A test case's name must survive the selection syntax (a path's '/', a list's ',', a wildcard's
// '*', a label's '@', an exclusion's '!'), the listing (one unit a line, blanks for depth) and the
// lists of test names that CMake keeps (';') unchanged; names written as sentences are the ones
// that can break them.
void check_test_case_name(auto_record const& record)
{
    std::size_t const size = std::strlen(record.name);
    bool valid = size != 0 && record.name[0] != ' ' && record.name[size - 1] != ' ';
    for (std::size_t i = 0; valid && i < size; ++i) {
        unsigned char const c = static_cast<unsigned char>(record.name[i]);
        valid = c >= 0x20 && c != 0x7F && std::strchr("/,*@!;", c) == nullptr;
    }
    if (!valid)
        throw std::logic_error(location(record.file, record.line) + "\"" + record.name +
                               "\" cannot name a test case: a name is not empty, holds none of / , * @ ! ; nor a "
                               "control character, and neither begins nor ends with a blank");
}

void add_labels(auto_node& unit, auto_record const& record)
{
    for (std::size_t i = 0; i < record.number; ++i) {
        char const* const label = record.labels[i];
        if (!is_valid_label(label))
            throw std::logic_error(location(record.file, record.line) + "\"" + (label ? label : "") +
                                   "\" is not a label: a label is a non-empty word without blanks and without "
                                   "any of , / @ * ;");
        if (std::find_if(unit.labels.begin(), unit.labels.end(),
                         [label](char const* l) { return std::strcmp(l, label) == 0; }) == unit.labels.end())
            unit.labels.push_back(label);
    }
}

// Applies a case decorator to the unit it names.
void apply_decorator(auto_record const& d, auto_node& unit)
{
    switch (d.kind) {
    case record_kind::timeout:
        unit.timeout = static_cast<unsigned int>(d.number);
        break;
    case record_kind::labels:
        add_labels(unit, d);
        break;
    case record_kind::disabled:
        unit.disabled_reason = d.reason;
        unit.disabled_file = d.file;
        unit.disabled_line = d.line;
        break;
    default:
        unit.expected_failures = d.number;
        break;
    }
}

void check_decorators_used(open_scope const& scope)
{
    if (scope.decorators.empty())
        return;
    auto_record const& d = *scope.decorators.front();
    throw std::logic_error(location(d.file, d.line) + decorator_macro(d.kind) + "(" + d.name +
                           ", ...) is not followed by a test case named \"" + d.name +
                           "\" in the same test suite");
}

void reject_name_in_use(open_scope const& scope, auto_node const& existing, auto_record const& record,
                        bool as_suite)
{
    std::string path = member_path(scope, record.name);
    std::string where = location(record.file, record.line);
    std::string first = location(existing.file, existing.line);
    first.resize(first.size() - 2); // without the ": " that ends a message prefix
    if (existing.is_suite == as_suite)
        throw std::logic_error(where + "test case \"" + path + "\" is declared twice (first at " + first +
                               ")");
    throw std::logic_error(where + "\"" + path + "\" names both a test suite and a test case (the other at " +
                           first + ")");
}

std::unique_ptr<auto_node> new_node(bool is_suite, auto_record const& record)
{
    return std::unique_ptr<auto_node>(new auto_node{is_suite, record.name, record.func, 0, 0, record.file, record.line,
                                                    {}, {}, nullptr, 0, {}, {}, {}, nullptr, nullptr, 0, false});
}

// The members of a generated set's suite: one test case per element, named by the set. Two
// elements of one name would make one of them unselectable, so they are refused like two
// declarations of one name.
void add_generated(open_scope const& scope, auto_node& suite, auto_record const& record)
{
    generated_cases& cases = *record.cases;
    cases.prepare();
    std::string const path = member_path(scope, record.name);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::unique_ptr<auto_node> member = new_node(false, record);
        member->owned_name = cases.name(i);
        member->name = member->owned_name.c_str();
        member->generator = &cases;
        member->index = i;
        if (suite.find(member->name) != nullptr)
            throw std::logic_error(location(record.file, record.line) + "test case \"" + path + "/" +
                                   member->owned_name + "\" is generated twice");
        suite.add(std::move(member));
    }
}

void replay(auto_translation_unit const& unit, auto_node& master)
{
    std::vector<open_scope> scopes;
    scopes.push_back(open_scope{&master, nullptr, std::string(), {}});
    for (auto_record const& record : unit.records) {
        open_scope& scope = scopes.back();
        switch (record.kind) {
        case record_kind::suite_begin: {
            auto_node* suite = scope.suite->find(record.name);
            if (suite == nullptr)
                suite = &scope.suite->add(new_node(true, record));
            else if (!suite->is_suite)
                reject_name_in_use(scope, *suite, record, true);
            std::string path = member_path(scope, record.name);
            scopes.push_back(open_scope{suite, &record, path, {}});
            break;
        }
        case record_kind::suite_end:
            if (scopes.size() == 1)
                throw std::logic_error(location(record.file, record.line) +
                                       "VARNO_AUTO_TEST_SUITE_END() closes no open test suite");
            check_decorators_used(scope);
            scopes.pop_back();
            break;
        case record_kind::test_case: {
            check_test_case_name(record);
            if (auto_node const* existing = scope.suite->find(record.name))
                reject_name_in_use(scope, *existing, record, false);
            auto_node& test_case = scope.suite->add(new_node(false, record));
            std::vector<auto_record const*>& decorators = scope.decorators;
            for (auto d = decorators.begin(); d != decorators.end();) {
                if (std::strcmp((*d)->name, record.name) != 0) {
                    ++d;
                    continue;
                }
                apply_decorator(**d, test_case);
                d = decorators.erase(d);
            }
            break;
        }
        case record_kind::expected_failures:
        case record_kind::timeout:
        case record_kind::labels:
        case record_kind::disabled:
            scope.decorators.push_back(&record);
            break;
        case record_kind::suite_fixture:
            if (scopes.size() == 1)
                throw std::logic_error(location(record.file, record.line) + "VARNO_SUITE_FIXTURE(" +
                                       record.fixture->name + ") is not inside a test suite");
            scope.suite->fixtures.push_back(record.fixture);
            break;
        case record_kind::suite_labels:
            if (scopes.size() == 1)
                throw std::logic_error(location(record.file, record.line) +
                                       "VARNO_AUTO_TEST_SUITE_LABELS(...) is not inside a test suite");
            add_labels(*scope.suite, record);
            break;
        case record_kind::generated: {
            if (auto_node const* existing = scope.suite->find(record.name))
                reject_name_in_use(scope, *existing, record, true);
            auto_node& suite = scope.suite->add(new_node(true, record));
            add_generated(scope, suite, record);
            // Its decorators: labels for the generated suite, the others for each of its cases.
            std::vector<auto_record const*>& decorators = scope.decorators;
            for (auto d = decorators.begin(); d != decorators.end();) {
                if (std::strcmp((*d)->name, record.name) != 0) {
                    ++d;
                    continue;
                }
                if ((*d)->kind == record_kind::labels)
                    add_labels(suite, **d);
                else
                    for (std::unique_ptr<auto_node> const& member : suite.members)
                        apply_decorator(**d, *member);
                d = decorators.erase(d);
            }
            break;
        }
        }
    }
    if (scopes.size() > 1) {
        auto_record const& begin = *scopes.back().begin;
        throw std::logic_error(location(begin.file, begin.line) + "VARNO_AUTO_TEST_SUITE(" + begin.name +
                               ") is not closed by VARNO_AUTO_TEST_SUITE_END()");
    }
    check_decorators_used(scopes.back());
}

// Removes from `suite` what the filter does not select; returns the number of test cases kept.
// A suite that is not selected itself stays only while something beneath it is.
counter_t select_members(auto_node& suite, run_test_filter const& filter, std::vector<const_string>& path,
                         run_test_filter::verdict parent)
{
    counter_t count = 0;
    std::vector<std::unique_ptr<auto_node>> kept;
    std::vector<const_string> labels;
    for (std::unique_ptr<auto_node>& member : suite.members) {
        path.push_back(const_string(member->name));
        labels.assign(member->labels.begin(), member->labels.end());
        run_test_filter::verdict const verdict = filter.judge(path, !member->is_suite, labels, parent);
        bool keep = false;
        if (member->is_suite) {
            if (verdict != run_test_filter::excluded) {
                counter_t const inside = select_members(*member, filter, path, verdict);
                count += inside;
                keep = inside > 0;
            }
        } else if (verdict == run_test_filter::selected || verdict == run_test_filter::named) {
            keep = true;
            member->named = verdict == run_test_filter::named;
            ++count;
        }
        path.pop_back();
        if (keep)
            kept.push_back(std::move(member));
    }
    suite.members = std::move(kept);
    suite.members_by_name.clear();
    for (std::unique_ptr<auto_node> const& member : suite.members)
        suite.members_by_name.emplace(member->name, member.get());
    return count;
}

// A disabled case that is not named runs as a skip for its reason.
bool runs_disabled(auto_node const& test_case)
{
    return test_case.disabled_reason != nullptr && !test_case.named;
}

// Runs one element of a generated set.
struct generated_body {
    generated_cases const* cases;
    std::size_t index;
    void operator()() const { cases->run(index); }
};

// The body of a disabled case: it ends at once as skipped, for its reason.
struct disabled_body {
    char const* reason;
    char const* file;
    std::size_t line;
    void operator()() const
    {
        char const* const why = reason;
        skip_test_case_with(
            [why](std::ostream& out) {
                out << "disabled";
                if (*why != '\0')
                    out << ": " << why;
            },
            file, line);
    }
};

callback0<> body_of(auto_node const& test_case)
{
    if (runs_disabled(test_case))
        return callback0<>(disabled_body{test_case.disabled_reason, test_case.disabled_file, test_case.disabled_line});
    if (test_case.generator != nullptr)
        return callback0<>(generated_body{test_case.generator, test_case.index});
    return callback0<>(test_case.func);
}

// The listing shows what a built unit does not hold itself.
void note_for_listing(auto_node const& node, test_unit_id id)
{
    test_tree_listing::note_labels(id, node.labels.data(), node.labels.size());
    if (!node.is_suite && runs_disabled(node))
        test_tree_listing::note_disabled(id, node.disabled_reason);
}

// Members are filled before their suite joins its parent, because a suite adds the expected
// failures of what it holds at the moment it is added. `fixtures` are the suite fixtures of the
// enclosing suites, outermost first; the suite's own join them for its members. `listed`: the
// tree is to be listed, not run.
test_suite* build_suite(auto_node const& node, const_string name, std::vector<suite_fixture_link> fixtures,
                        bool listed)
{
    test_suite* suite = new test_suite(name);
    suite->p_file_name.set(const_string(node.file));
    suite->p_line_num.set(node.line);
    if (listed)
        note_for_listing(node, suite->p_id);
    for (shared_fixture_type const* fixture : node.fixtures)
        fixtures.push_back(suite_fixture_link{fixture, suite->p_id, suite->p_name.get()});
    std::size_t const chain = fixtures.empty() ? 0 : add_suite_fixture_chain(fixtures);
    for (std::unique_ptr<auto_node> const& member : node.members) {
        if (member->is_suite)
            suite->add(build_suite(*member, const_string(member->name), fixtures, listed), 0, 0);
        else {
            test_case* tc = new test_case(const_string(member->name), body_of(*member));
            tc->p_file_name.set(const_string(member->file));
            tc->p_line_num.set(member->line);
            if (listed)
                note_for_listing(*member, tc->p_id);
            if (!fixtures.empty())
                set_case_fixture_chain(tc->p_id, chain);
            suite->add(tc, member->expected_failures, member->timeout);
        }
    }
    return suite;
}

} // namespace

void auto_register_test_case(void const* tu_key, char const* name, auto_test_func func, char const* file,
                             std::size_t line) noexcept
{
    add_record(tu_key, auto_record{record_kind::test_case, name, func, 0, file, line});
}

void auto_register_suite_begin(void const* tu_key, char const* name, char const* file,
                               std::size_t line) noexcept
{
    add_record(tu_key, auto_record{record_kind::suite_begin, name, nullptr, 0, file, line});
}

void auto_register_suite_end(void const* tu_key, char const* file, std::size_t line) noexcept
{
    add_record(tu_key, auto_record{record_kind::suite_end, "", nullptr, 0, file, line});
}

void auto_register_expected_failures(void const* tu_key, char const* case_name, counter_t expected_failures,
                                     char const* file, std::size_t line) noexcept
{
    add_record(tu_key, auto_record{record_kind::expected_failures, case_name, nullptr, expected_failures,
                                   file, line});
}

void auto_register_labels(void const* tu_key, char const* case_name, char const* const* labels, std::size_t count,
                          char const* file, std::size_t line) noexcept
{
    record_kind const kind = case_name == nullptr ? record_kind::suite_labels : record_kind::labels;
    add_record(tu_key, auto_record{kind, case_name ? case_name : "", nullptr, count, file, line, nullptr, labels});
}

void auto_register_timeout(void const* tu_key, char const* case_name, unsigned int seconds, char const* file,
                           std::size_t line) noexcept
{
    add_record(tu_key, auto_record{record_kind::timeout, case_name, nullptr, seconds, file, line});
}

void auto_register_suite_fixture(void const* tu_key, shared_fixture_type const* fixture) noexcept
{
    add_record(tu_key, auto_record{record_kind::suite_fixture, "", nullptr, 0, fixture->file, fixture->line,
                                   nullptr, nullptr, fixture});
}

void auto_register_disabled(void const* tu_key, char const* case_name, char const* reason, char const* file,
                            std::size_t line) noexcept
{
    auto_record record{record_kind::disabled, case_name, nullptr, 0, file, line};
    record.reason = reason;
    add_record(tu_key, record);
}

void auto_register_generated_cases(void const* tu_key, char const* name, generated_cases* cases,
                                   char const* file, std::size_t line) noexcept
{
    add_record(tu_key, auto_record{record_kind::generated, name, nullptr, 0, file, line, cases});
}

test_suite* auto_test_tree_init(const_string master_name, int, char*[])
{
    auto_registry const& registry = s_auto_registry();
    if (registry.out_of_memory)
        throw std::logic_error("out of memory while recording the auto-registered test units");

    auto_node master{true, "", nullptr, 0, 0, "", 0, {}, {}, nullptr, 0, {}, {}, {}, nullptr, nullptr, 0, false};
    for (auto_translation_unit const& unit : registry.translation_units)
        replay(unit, master);

    const_string run_test = runtime_config::test_to_run();
    run_test_filter filter(run_test);
    if (!filter.selects_everything()) {
        std::vector<const_string> path;
        if (select_members(master, filter, path, filter.top()) == 0)
            throw std::logic_error("no test case matches the run_test value \"" +
                                   std::string(run_test.begin(), run_test.end()) + "\"");
    }

    mark_selection_done();
    bool const listed = runtime_config::list_content() != runtime_config::content_listing::none;
    return build_suite(master, master_name.is_empty() ? const_string("Master Test Suite") : master_name, {},
                       listed);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
