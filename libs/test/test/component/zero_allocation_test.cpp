// Component test of the cost contract of passing checks: inside a real run with the library's
// own observers, a pass allocates nothing; with a threshold that shows passes the same checks log
// their entries exactly; and the fast path still ends an entry that test code left in progress.
#include <varno/test/unit_test.hpp>

#include <varno/test/matchers.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_log.hpp>

#include <recording_observer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>
#include <regex>
#include <sstream>
#include <string>

// ---- Every allocation of the process is counted. The replacements are never inlined, so that
// the compiler never pairs an inlined free() with the operator new it sees at the call site.

namespace {
unsigned long g_allocations = 0;

void* counted_alloc(std::size_t size)
{
    ++g_allocations;
    return std::malloc(size != 0 ? size : 1);
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t al)
{
    ++g_allocations;
    std::size_t const alignment = static_cast<std::size_t>(al);
    std::size_t const rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* p = counted_alloc(size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    if (void* p = counted_alloc(size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return counted_alloc(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return counted_alloc(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t al)
{
    if (void* p = counted_aligned_alloc(size, al))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t al)
{
    if (void* p = counted_aligned_alloc(size, al))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t al, std::nothrow_t const&) noexcept
{
    return counted_aligned_alloc(size, al);
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t al, std::nothrow_t const&) noexcept
{
    return counted_aligned_alloc(size, al);
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::nothrow_t const&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::nothrow_t const&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept
{
    std::free(p);
}

using namespace varno::unit_test;

namespace {

// ---- The test cases, run by the framework as a test program's would be

int g_iterations = 0;
unsigned long g_allocations_in_loop = 0;

int g_contract_checks_line = 0; // the line of the first check below

// The contract: VARNO_CHECK, VARNO_CHECK_EQUAL of ints and VARNO_CHECK_CLOSE of doubles. The
// descriptions are longer than a string's inline buffer, so that composing any entry text
// eagerly would allocate.
void contract_checks()
{
    double const half = 0.5;
    double const half_and_a_little = half * (1 + 1e-12);
    unsigned long const before = g_allocations;
    for (int i = 0; i < g_iterations; ++i) {
        int const loop_index = i;
        int const loop_index_copy = i;
        g_contract_checks_line = __LINE__ + 1;
        VARNO_CHECK(loop_index >= 0 && loop_index < g_iterations);
        VARNO_CHECK_EQUAL(loop_index, loop_index_copy);
        VARNO_CHECK_CLOSE(half, half_and_a_little, 0.001);
    }
    g_allocations_in_loop = g_allocations - before;
}
int const contract_checks_per_iteration = 3;

bool both_odd(int a, int b)
{
    return a % 2 != 0 && b % 2 != 0;
}

// Every other kind of check, at every level, passing.
void other_checks()
{
    int const odd[] = {1, 3, 5};
    unsigned long const before = g_allocations;
    for (int i = 0; i < g_iterations; ++i) {
        VARNO_WARN(i >= 0);
        VARNO_REQUIRE(i >= 0);
        VARNO_WARN_EQUAL(i, i);
        VARNO_REQUIRE_EQUAL(i, i);
        VARNO_CHECK_EQUAL("same", "same");
        VARNO_CHECK_MESSAGE(i >= 0, "i is " << i);
        VARNO_CHECK_SMALL(1e-9, 1e-6);
        VARNO_CHECK_BITWISE_EQUAL(i, i);
        VARNO_CHECK_PREDICATE(both_odd, (odd[0], odd[1]));
        VARNO_CHECK_EQUAL_COLLECTIONS(odd, odd + 3, odd, odd + 3);
        VARNO_CHECK_NO_THROW(both_odd(odd[0], i));
    }
    g_allocations_in_loop = g_allocations - before;
}
int const other_checks_per_iteration = 11;

// Every matcher but matches() (a regular expression allocates as it runs), composed too, with
// values captured around them. The texts are longer than a string's inline buffer, so that a
// description built eagerly would allocate.
void matcher_checks()
{
    using namespace varno::matchers;
    std::string const text = "a text longer than any inline buffer of a string";
    std::vector<int> const numbers = {1, 2, 3, 4};
    int const odd[] = {1, 3, 5};
    double const sum = 0.1 + 0.2;
    unsigned long const before = g_allocations;
    for (int i = 0; i < g_iterations; ++i) {
        VARNO_TEST_CAPTURE(i, text, numbers);
        VARNO_CHECK_THAT(text, contains("longer than any inline buffer"));
        VARNO_CHECK_THAT(text, starts_with("A TEXT LONGER", case_insensitive) && ends_with("of a string"));
        VARNO_WARN_THAT(text, equals(text));
        VARNO_REQUIRE_THAT(text, !contains("shorter than any inline buffer"));
        VARNO_CHECK_THAT(numbers, contains(3) || contains(7));
        VARNO_CHECK_THAT(numbers, contains_all({4, 1}));
        VARNO_CHECK_THAT(numbers, unordered_equals({4, 3, 2, 1}));
        VARNO_CHECK_THAT(numbers, unordered_equals(numbers));
        VARNO_CHECK_THAT(numbers, size_is(4) && size_is(within_abs(4, 0)) && !is_empty());
        VARNO_CHECK_THAT(odd, all_of(predicate([](int v) { return v % 2 != 0; }, "is odd")));
        VARNO_CHECK_THAT(odd, any_of(within_abs(3, 0)) && none_of(within_abs(4, 0.5)));
        VARNO_CHECK_THAT(sum, within_abs(0.3, 1e-15) && within_rel(0.3, 1e-15) && within_ulp(0.3, 1));
    }
    g_allocations_in_loop = g_allocations - before;
}
int const matcher_checks_per_iteration = 12;

// The results collector's expected-failures check at every case's finish is one more pass.
int const finish_check = 1;

std::ostringstream* g_log_output = nullptr;
std::string g_before_check;
std::string g_after_check;

// Test code writes an entry without ending it; the next passing check must end it.
void leaves_an_entry_in_progress()
{
    unit_test_log << log::begin() << log::file("left.cpp") << log::line(7) << log_all_errors
                  << const_string("left in progress");
    g_before_check = g_log_output->str();
    VARNO_CHECK(true);
    g_after_check = g_log_output->str();
}

// Sections from a loop over a table, inside an enclosing section: the first run finds them all,
// each later run enters the enclosing section and one row. The names are literals, so anything
// allocated on entering would be the library's.
int g_section_runs = 0;
unsigned long g_section_allocations_after_first_run = 0;
void sections_in_a_loop()
{
    static char const* const names[] = {"row 0", "row 1", "row 2", "row 3",
                                        "row 4", "row 5", "row 6", "row 7"};
    ++g_section_runs;
    unsigned long const before = g_allocations;
    VARNO_SECTION("table")
    {
        for (char const* name : names) {
            VARNO_SECTION(name)
            {
                VARNO_CHECK(name != nullptr);
            }
        }
    }
    if (g_section_runs > 1)
        g_section_allocations_after_first_run += g_allocations - before;
}

test_case* s_contract_case = nullptr;
test_case* s_other_case = nullptr;
test_case* s_entry_case = nullptr;
test_case* s_sections_case = nullptr;
test_case* s_matcher_case = nullptr;

// Initialises the framework once, as a test program's main does; each test then runs one case
// with its log written into a string.
class zero_allocation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool initialised = false;
        if (!initialised) {
            char name[] = "zero_allocation_test";
            char* argv[] = {name, nullptr};
            framework::init(1, argv);
            initialised = true;
        }
    }

    void SetUp() override
    {
        g_log_output = &m_output;
        unit_test_log.set_stream(m_output);
    }
    void TearDown() override
    {
        unit_test_log.set_stream(std::cout);
        unit_test_log.set_threshold_level(log_all_errors);
        g_log_output = nullptr;
    }

    static counter_t passed(test_case const* tc)
    {
        return results_collector.results(tc->p_id).p_assertions_passed;
    }

    std::ostringstream m_output;
};

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("zero allocation");
    s_contract_case = VARNO_TEST_CASE(&contract_checks);
    s_other_case = VARNO_TEST_CASE(&other_checks);
    s_entry_case = VARNO_TEST_CASE(&leaves_an_entry_in_progress);
    master->add(s_contract_case);
    master->add(s_other_case);
    master->add(s_entry_case);
    s_sections_case = VARNO_TEST_CASE(&sections_in_a_loop);
    master->add(s_sections_case);
    s_matcher_case = VARNO_TEST_CASE(&matcher_checks);
    master->add(s_matcher_case);
    return master;
}

namespace {

// The loops of passing checks: many passes, not one allocation among them, every pass counted, and
// nothing in the log (its threshold hides passes).
struct passing_checks_row {
    char const* name;
    test_case* const* test; // made by init_unit_test_suite, which runs after this table is built
    int iterations;
    int checks_per_iteration;
};

passing_checks_row const passing_checks_rows[] = {
    {"ContractChecks", &s_contract_case, 1000, contract_checks_per_iteration},
    {"EveryOtherCheck", &s_other_case, 100, other_checks_per_iteration},
    {"MatcherChecksWithCapturesInScope", &s_matcher_case, 100, matcher_checks_per_iteration},
};

class passing_checks : public zero_allocation, public ::testing::WithParamInterface<passing_checks_row> {};

TEST_P(passing_checks, AllocateNothingWhenPassesAreOnlyCounted)
{
    passing_checks_row const& row = GetParam();
    g_iterations = row.iterations;
    g_allocations_in_loop = 1;
    framework::run(*row.test);
    EXPECT_EQ(g_allocations_in_loop, 0u);
    EXPECT_EQ(passed(*row.test), counter_t(row.iterations * row.checks_per_iteration + finish_check));
    EXPECT_EQ(m_output.str(), "Running 1 test case...\n");
}

INSTANTIATE_TEST_SUITE_P(zero_allocation, passing_checks, ::testing::ValuesIn(passing_checks_rows),
                         [](::testing::TestParamInfo<passing_checks_row> const& info) { return info.param.name; });

TEST_F(zero_allocation, EnteringASectionAllocatesNothingAfterItsFirstRun)
{
    g_section_runs = 0;
    g_section_allocations_after_first_run = 0;
    framework::run(s_sections_case);
    EXPECT_EQ(g_section_runs, 8);
    EXPECT_EQ(g_section_allocations_after_first_run, 0u);
    EXPECT_EQ(passed(s_sections_case), counter_t(8 + finish_check));
}

TEST_F(zero_allocation, ShownPassesLogTheirEntriesExactly)
{
    unit_test_log.set_threshold_level(log_successful_tests);
    g_iterations = 1;
    framework::run(s_contract_case);
    EXPECT_EQ(passed(s_contract_case), counter_t(contract_checks_per_iteration + finish_check));

    // Only the testing time and the collector's own source line vary.
    std::string const output = std::regex_replace(
        std::regex_replace(m_output.str(), std::regex("; testing time: [0-9]+(ms|mks)"), ""),
        std::regex("results_collector\\.ipp\\([0-9]+\\)"), "results_collector.ipp(N)");
    std::string const file = __FILE__;
    std::string const expected =
        "Running 1 test case...\n"
        "Entering test case \"contract_checks\"\n" +
        file + "(" + std::to_string(g_contract_checks_line) +
        "): info: check loop_index >= 0 && loop_index < g_iterations passed\n" + file + "(" +
        std::to_string(g_contract_checks_line + 1) + "): info: check loop_index == loop_index_copy passed\n" +
        file + "(" + std::to_string(g_contract_checks_line + 2) +
        "): info: difference between half{0.5} and half_and_a_little{0.5000000000005} doesn't exceed 0.001%\n"
        "varno/test/impl/results_collector.ipp(N): info: check 'Test case has less failures then expected' "
        "passed\n"
        "Leaving test case \"contract_checks\"\n";
    EXPECT_EQ(output, expected);
}

TEST_F(zero_allocation, FastPathStillEndsAnEntryLeftInProgress)
{
    framework::run(s_entry_case);
    EXPECT_EQ(g_before_check,
              "Running 1 test case...\nleft.cpp(7): error in \"leaves_an_entry_in_progress\": "
              "left in progress");
    EXPECT_EQ(g_after_check, g_before_check + "\n");
    EXPECT_EQ(passed(s_entry_case), counter_t(1 + finish_check));
}

TEST_F(zero_allocation, AnObserverOfTheUserStillHearsEveryPass)
{
    varno::test_support::recording_observer observer;
    framework::register_observer(observer);
    g_iterations = 10;
    framework::run(s_contract_case);

    // Back to the library's own observers, as the framework's initialisation registered them.
    framework::reset_observers();
    framework::register_observer(results_collector);
    framework::register_observer(unit_test_log);

    std::vector<std::string> const texts = observer.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "assertion pass"),
              10 * contract_checks_per_iteration + finish_check);
    EXPECT_EQ(passed(s_contract_case), counter_t(10 * contract_checks_per_iteration + finish_check));
}

} // namespace
