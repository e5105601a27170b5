// The program of the CI consumer tests, its tree built by hand and chosen by the first argument:
//   mixed        passes, failures, errors, skips, cases without assertions and hostile names
//   many N       N passing cases spread over three suites, for sharding
//   long         two quick cases, one that runs for a minute, then one more (for kills)
//   exit HOW     a case that ends the program early: exit, quick_exit, exit from a fixture or
//                from an observer; a passing case before and after it
//   reporting    what the machine-read outputs must escape or carry: a warning, a case that skips
//                itself, a failure in a context scope and a section, texts with '%', ':', ',',
//                line breaks, a tab and bytes that are not UTF-8, names with ':', ',', '#' and '\'

#include <varno/test/unit_test.hpp>
#include <varno/test/test_observer.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace varno::unit_test;

namespace {

void passes()
{
    VARNO_CHECK(1 + 1 == 2);
    VARNO_CHECK_EQUAL(2 * 2, 4);
}

void no_assertions() {}

void fails_twice()
{
    VARNO_CHECK_EQUAL(1, 2);
    VARNO_CHECK_MESSAGE(false, "second failure");
}

void throws()
{
    VARNO_CHECKPOINT("before the throw");
    throw std::runtime_error("thrown on purpose");
}

void requires_fails()
{
    VARNO_REQUIRE(2 < 1);
    VARNO_CHECK(true);
}

void hostile_failure()
{
    VARNO_ERROR("a message with <tags> & \"quotes\", ]]> and a \x01 control byte");
}

test_suite* mixed()
{
    test_suite* master = VARNO_TEST_SUITE("ci");
    master->add(VARNO_TEST_CASE(&passes));
    master->add(VARNO_TEST_CASE(&no_assertions));
    test_case* failing = VARNO_TEST_CASE(&fails_twice);
    master->add(failing);
    master->add(VARNO_TEST_CASE(&throws));
    master->add(VARNO_TEST_CASE(&requires_fails));
    test_case* skipped = new test_case("skipped_by_dependency", &passes);
    skipped->depends_on(failing);
    master->add(skipped);

    test_suite* nested = VARNO_TEST_SUITE("nested");
    nested->add(new test_case("inner", &passes));
    test_suite* skipped_suite = VARNO_TEST_SUITE("skipped_suite");
    skipped_suite->add(new test_case("never_runs", &passes));
    skipped_suite->add(new test_case("never_runs_either", &passes));
    skipped_suite->depends_on(failing);
    nested->add(skipped_suite);
    master->add(nested);
    // After a nested suite: the master suite's cases go on.
    master->add(new test_case("after_nested", &passes));

    test_suite* hostile = VARNO_TEST_SUITE("a<b & \"c\" 'd'");
    hostile->add(new test_case("x]]>y", &hostile_failure));
    master->add(hostile);
    return master;
}

void quick()
{
    VARNO_CHECK(true);
}

test_suite* many(int n)
{
    test_suite* master = VARNO_TEST_SUITE("many");
    test_suite* suites[] = {VARNO_TEST_SUITE("s0"), VARNO_TEST_SUITE("s1"), VARNO_TEST_SUITE("s2")};
    for (int i = 0; i < n; ++i)
        suites[i % 3]->add(new test_case("c" + std::to_string(i), &quick));
    for (test_suite* s : suites)
        master->add(s);
    return master;
}

// Says in the file "sleeping" (in the working directory) that it runs, so that a test can stop it
// there, in the middle of the case.
void sleeper()
{
    VARNO_CHECKPOINT("sleeping");
    std::ofstream("sleeping") << "sleeping\n";
    for (int i = 0; i < 600; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

test_suite* long_running()
{
    test_suite* master = VARNO_TEST_SUITE("long");
    master->add(new test_case("first", &quick));
    test_case* const second = new test_case("second", &quick);
    master->add(second);
    // With several jobs the sleeper would start ahead of the walk and be signalled while the walk
    // still waits for the second case; depending on it, it starts only once the walk reaches it.
    test_case* const sleeping = VARNO_TEST_CASE(&sleeper);
    sleeping->depends_on(second);
    master->add(sleeping);
    master->add(new test_case("never_reached", &quick));
    return master;
}

void calls_exit()
{
    std::exit(0);
}
void calls_quick_exit()
{
    std::quick_exit(3);
}

struct exiting_fixture {
    exiting_fixture() { std::exit(0); }
};
void exits_in_fixture()
{
    exiting_fixture f;
}

// Ends the program when the case named "observed" starts.
struct exiting_observer : test_observer {
    void test_start(counter_t) override {}
    void test_finish() override {}
    void test_aborted() override {}
    void test_unit_start(test_unit const& tu) override
    {
        if (tu.p_name.get() == "observed")
            std::exit(0);
    }
    void test_unit_finish(test_unit const&, unsigned long) override {}
    void test_unit_skipped(test_unit const&) override {}
    void test_unit_aborted(test_unit const&) override {}
    void assertion_result(bool) override {}
    void exception_caught(varno::execution_exception const&) override {}
};

void warns()
{
    VARNO_WARN_MESSAGE(false, "100% sure: a, b\r\nnext line");
    VARNO_CHECK(true);
}

void skips_itself()
{
    VARNO_TEST_SKIP("no network # here");
}

void fails_in_context()
{
    VARNO_TEST_INFO("row " << 3);
    VARNO_SECTION("parsing")
    {
        VARNO_CHECK_MESSAGE(false, "bytes \xff\xfe, a tab\t and \"quotes\"");
    }
}

test_suite* reporting()
{
    test_suite* master = VARNO_TEST_SUITE("reporting");
    master->add(VARNO_TEST_CASE(&warns));
    master->add(VARNO_TEST_CASE(&skips_itself));
    test_suite* inner = VARNO_TEST_SUITE("inner");
    inner->add(new test_case("fails: in context, in a section", &fails_in_context));
    inner->add(new test_case("odd # name \\ here", &passes));
    master->add(inner);
    return master;
}

test_suite* exiting(std::string const& how)
{
    test_suite* master = VARNO_TEST_SUITE("exiting");
    master->add(new test_case("before", &quick));
    if (how == "exit")
        master->add(VARNO_TEST_CASE(&calls_exit));
    else if (how == "quick_exit")
        master->add(VARNO_TEST_CASE(&calls_quick_exit));
    else if (how == "fixture")
        master->add(VARNO_TEST_CASE(&exits_in_fixture));
    else if (how == "observer") {
        static exiting_observer observer;
        framework::register_observer(observer);
        master->add(new test_case("observed", &quick));
    }
    master->add(new test_case("after", &quick));
    return master;
}

} // namespace

test_suite* init_unit_test_suite(int argc, char* argv[])
{
    std::string const scenario = argc > 1 ? argv[1] : "";
    if (scenario == "mixed")
        return mixed();
    if (scenario == "many")
        return many(argc > 2 ? std::atoi(argv[2]) : 10);
    if (scenario == "long")
        return long_running();
    if (scenario == "exit")
        return exiting(argc > 2 ? argv[2] : "exit");
    if (scenario == "reporting")
        return reporting();
    return nullptr;
}
