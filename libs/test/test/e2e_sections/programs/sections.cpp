// Test cases with sections, as a user writes them: nested sections, a section whose requirement
// fails while its siblings still run, rows of a table as sections, faults inside sections, a
// fixture around sections, and the shape of a ported command-line parser suite: one setup, then
// one section per input.
#define VARNO_AUTO_TEST_MAIN "sections"
#include <varno/test/unit_test.hpp>

#include <csignal>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A small command-line parser: flags ("--verbose") and options with a value ("--out=file").
class parser {
public:
    void add_flag(std::string name) { m_known[std::move(name)] = false; }
    void add_option(std::string name) { m_known[std::move(name)] = true; }

    struct result {
        bool ok = true;
        std::string error;
        std::map<std::string, std::string> values;
    };

    result parse(std::vector<std::string> const& args) const
    {
        result r;
        for (std::string const& arg : args) {
            std::string::size_type const eq = arg.find('=');
            std::string const name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            auto const known = m_known.find(name);
            if (arg.compare(0, 2, "--") != 0 || known == m_known.end()) {
                r.ok = false;
                r.error = "unknown option " + arg;
                return r;
            }
            if (known->second != (eq != std::string::npos)) {
                r.ok = false;
                r.error = known->second ? "missing value for " + arg : "unexpected value for " + arg;
                return r;
            }
            r.values[name] = eq == std::string::npos ? "yes" : arg.substr(eq + 1);
        }
        return r;
    }

private:
    std::map<std::string, bool> m_known;
};

int parse_digits(std::string const& text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw std::invalid_argument("not a digit: " + text);
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// The ported shape: the parser is set up once in the text and afresh for every input.
VARNO_AUTO_TEST_SUITE(ported)

VARNO_AUTO_TEST_CASE(parser_inputs)
{
    parser p;
    p.add_flag("verbose");
    p.add_option("out");

    VARNO_SECTION("no arguments")
    {
        parser::result const r = p.parse({});
        VARNO_CHECK(r.ok);
        VARNO_CHECK(r.values.empty());
    }
    VARNO_SECTION("a flag")
    {
        parser::result const r = p.parse({"--verbose"});
        VARNO_REQUIRE(r.ok);
        VARNO_CHECK_EQUAL(r.values.at("verbose"), "yes");
    }
    VARNO_SECTION("an option with its value")
    {
        parser::result const r = p.parse({"--out=report.txt"});
        VARNO_REQUIRE(r.ok);
        VARNO_CHECK_EQUAL(r.values.at("out"), "report.txt");
    }
    VARNO_SECTION("an option without its value")
    {
        parser::result const r = p.parse({"--out"});
        VARNO_CHECK(!r.ok);
        VARNO_CHECK_EQUAL(r.error, "missing value for --out");
    }
    VARNO_SECTION("an unknown option")
    {
        parser::result const r = p.parse({"--colour"});
        VARNO_CHECK(!r.ok);
        VARNO_CHECK_EQUAL(r.error, "unknown option --colour");
    }
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(paths)

// Runs: grow/then shrink, grow/then clear, shrink. The check after the sections runs on each;
// "grow/then clear" and "shrink" fail a check, each named with its sections.
VARNO_AUTO_TEST_CASE(nested)
{
    std::vector<int> v{1, 2, 3};
    VARNO_SECTION("grow")
    {
        v.push_back(4);
        VARNO_SECTION("then shrink")
        {
            v.pop_back();
            v.pop_back();
            VARNO_CHECK_EQUAL(v.size(), 2u);
        }
        VARNO_SECTION("then clear")
        {
            v.clear();
            VARNO_CHECK_EQUAL(v.size(), 1u);
        }
    }
    VARNO_SECTION("shrink")
    {
        v.pop_back();
        VARNO_CHECK_EQUAL(v.size(), 3u);
    }
    VARNO_CHECK(v.size() <= 4);
}

// The second section's requirement fails: that run ends there, the third section still runs.
VARNO_AUTO_TEST_CASE(require_fails)
{
    int const answer = 42;
    VARNO_SECTION("first")
    {
        VARNO_CHECK_EQUAL(answer, 42);
    }
    VARNO_SECTION("second")
    {
        VARNO_REQUIRE_EQUAL(answer, 41);
        VARNO_ERROR("not reached after the failed requirement");
    }
    VARNO_SECTION("third")
    {
        VARNO_CHECK(answer > 0);
    }
}

// One section per row of a table, named from the row; the row with a wrong expectation is the
// one its failure names, with the context the section adds.
VARNO_AUTO_TEST_CASE(table_rows)
{
    struct row {
        char const* text;
        int value;
    };
    row const rows[] = {{"7", 7}, {"42", 42}, {"100", 10}, {"x1", 0}, {"0", 0}};
    for (row const& r : rows) {
        VARNO_SECTION(std::string("row ") + r.text)
        {
            VARNO_TEST_INFO("expected " << r.value);
            VARNO_CHECK_EQUAL(parse_digits(r.text), r.value);
        }
    }
}

// A section without any failure next to sections that fail: the passing one is counted apart.
VARNO_AUTO_TEST_CASE(all_pass)
{
    VARNO_SECTION("one")
    {
        VARNO_CHECK(true);
    }
    VARNO_SECTION("two")
    {
        VARNO_CHECK(true);
    }
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(faults)

// An exception and a signal, each inside a section: the fault is reported with its path, and the
// sections after it still run.
VARNO_AUTO_TEST_CASE(exception_and_signal)
{
    VARNO_SECTION("throws")
    {
        throw std::runtime_error("thrown inside a section");
    }
    VARNO_SECTION("signal")
    {
        VARNO_SECTION("raises SIGFPE")
        {
            std::raise(SIGFPE);
        }
    }
    VARNO_SECTION("after the faults")
    {
        VARNO_CHECK(true);
    }
}

// The time limit holds for each path on its own.
VARNO_AUTO_TEST_CASE_TIMEOUT(time_limit, 1)
VARNO_AUTO_TEST_CASE(time_limit)
{
    VARNO_SECTION("never returns")
    {
        for (;;)
            pause();
    }
    VARNO_SECTION("after the time-out")
    {
        VARNO_CHECK(true);
    }
}

VARNO_AUTO_TEST_SUITE_END()

// A fixture is made afresh for every path: what one section changes, the next does not see.
namespace {
struct counter_fixture {
    int count = 0;
};
} // namespace

VARNO_AUTO_TEST_SUITE(fixture)

VARNO_FIXTURE_TEST_CASE(fresh_per_path, counter_fixture)
{
    ++count;
    VARNO_SECTION("changes it")
    {
        count += 10;
    }
    VARNO_SECTION("sees it fresh")
    {
        VARNO_CHECK_EQUAL(count, 1);
    }
}

VARNO_AUTO_TEST_SUITE_END()

// A case without sections, whose output is that of any case.
VARNO_AUTO_TEST_CASE(no_sections)
{
    VARNO_CHECK_EQUAL(1 + 1, 3);
}
