// One test program with many test trees: the first argument that the framework leaves in argv
// names the scenario, so that the end-to-end cases can exercise every path of a whole run.
#include <varno/test/unit_test.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

// Must stay defined: every_family_passes checks VARNO_IS_DEFINED on it.
#define SCENARIOS_SYMBOL 1

using namespace varno::unit_test;

namespace {

int zero = 0;

void passes_three()
{
    VARNO_CHECK(1 + 1 == 2);
    VARNO_CHECK_EQUAL(2 * 2, 4);
    VARNO_CHECK(true);
}

// Exactly one check fails (1 against 2), the number that demo passes as expected for t2; another
// failing check here would upset that scenario.
void passes_one_fails_one()
{
    int a = 1, b = 2;
    VARNO_CHECK(a < b);
    VARNO_CHECK_EQUAL(a, b);
}

void passes() { VARNO_CHECK(true); }

void fails() { VARNO_CHECK_EQUAL(1 + 1, 3); }

void throws_runtime_error()
{
    VARNO_CHECKPOINT("before the call");
    throw std::runtime_error("boom");
}

// Both the pointer and what it points to are volatile, so the compiler must read the pointer and
// carry out the store rather than drop it or reason from the null.
void writes_through_null()
{
    volatile int* volatile p = nullptr;
    *p = 1;
}

// The volatile counter gives the loop a side effect. The compiler may assume that a loop without
// one ends, and remove it, and then the case would return instead of running into its time limit.
void loops_forever()
{
    for (volatile unsigned long i = 0;; ++i) {
    }
}

// Produces a warning, a message and a failed requirement in that order; zero is never changed, so
// zero == 1 is false and the case stops before the last line.
void warns_and_requires()
{
    VARNO_WARN_EQUAL(1, 2);
    VARNO_MESSAGE("a message from the test");
    VARNO_REQUIRE(zero == 1);
    VARNO_ERROR("never reached");
}

// Compares with 0 rather than 1 because the remainder of a negative odd number is -1.
bool is_odd(int a)
{
    return a % 2 != 0;
}

// Carries the code that code_is_7 looks at, so two exceptions of the same type can be told apart:
// 7 is accepted, 8 is refused.
struct custom_error : std::runtime_error {
    explicit custom_error(int c) : std::runtime_error("custom"), code(c) {}
    int code;
};

bool code_is_7(custom_error const& e)
{
    return e.code == 7;
}

// Short names, so that every check stands on one line: compilers disagree on the line of a
// macro call that spans several.
std::vector<int> const lv{1, 2, 3};
// Differs from lv in two ways: at index 1 (5 against 2) and by a fourth element, so comparing the
// two meets both a mismatch and unequal lengths.
std::vector<int> const rv{1, 5, 3, 4};

// Every family of assertion macros, each once holding.
void every_family_passes()
{
    int const a = 3;
    double const d = 1.0;
    VARNO_CHECK(a == 3);
    VARNO_CHECK_MESSAGE(a > 0, "a is " << a);
    VARNO_CHECK_EQUAL(a, 3);
    // The values differ by 0.0000001, far inside the tolerance.
    VARNO_CHECK_CLOSE(d, 1.0000001, 0.001);
    VARNO_CHECK_SMALL(d - 1.0, 1e-9);
    VARNO_CHECK_BITWISE_EQUAL(a, 3);
    VARNO_CHECK_PREDICATE(is_odd, (a));
    VARNO_CHECK_EQUAL_COLLECTIONS(lv.begin(), lv.end(), lv.begin(), lv.end());
    VARNO_CHECK_THROW(throw custom_error(7), custom_error);
    VARNO_CHECK_NO_THROW(is_odd(a));
    VARNO_CHECK_EXCEPTION(throw custom_error(7), custom_error, code_is_7);
    VARNO_CHECK(VARNO_IS_DEFINED(SCENARIOS_SYMBOL));
}

// Every family of assertion macros, each once failing; the last one ends the case.
void every_family_fails()
{
    int const a = 4;
    double const d = 1.1;
    VARNO_CHECK(a == 3);
    VARNO_CHECK_MESSAGE(a < 0, "a is " << a);
    VARNO_CHECK_EQUAL(a, 3);
    // The tolerance is a percentage: 1.1 is about 10 percent away from 1.0, more than 5. Read as a
    // fraction, 5.0 would let this check hold.
    VARNO_CHECK_CLOSE(d, 1.0, 5.0);
    VARNO_CHECK_SMALL(d - 1.0, 0.01);
    // 4 and 5 differ in the lowest bit only.
    VARNO_CHECK_BITWISE_EQUAL(a, 5);
    VARNO_CHECK_PREDICATE(is_odd, (a));
    VARNO_CHECK_EQUAL_COLLECTIONS(lv.begin(), lv.end(), rv.begin(), rv.end());
    // is_odd throws nothing, so the check fails for want of an exception, not because of a wrong
    // type.
    VARNO_CHECK_THROW(is_odd(a), custom_error);
    VARNO_CHECK_NO_THROW(throw std::out_of_range("index 7"));
    VARNO_CHECK_EXCEPTION(throw custom_error(8), custom_error, code_is_7);
    VARNO_WARN_EQUAL(a, 5);
    VARNO_ERROR("an error of its own");
    VARNO_FAIL("a failure that ends the case");
    VARNO_ERROR("never reached");
}

test_suite* macros()
{
    test_suite* master = VARNO_TEST_SUITE("macros");
    master->add(VARNO_TEST_CASE(&every_family_passes));
    master->add(VARNO_TEST_CASE(&every_family_fails));
    return master;
}

// With expect_failure, t2 is added with 1 expected failure, matching its single failing check;
// otherwise the same tree simply fails.
test_suite* demo(bool expect_failure)
{
    test_suite* master = VARNO_TEST_SUITE("demo");
    master->add(new test_case("t1", &passes_three));
    master->add(new test_case("t2", &passes_one_fails_one), expect_failure ? 1 : 0);
    return master;
}

// t1 fails, so the suite that depends on it is skipped with both its cases; t3 passes.
test_suite* nested_skip()
{
    test_suite* master = VARNO_TEST_SUITE("demo");
    test_case* t1 = new test_case("t1", &fails);
    test_suite* inner = VARNO_TEST_SUITE("inner");
    inner->add(new test_case("i1", &passes));
    inner->add(new test_case("i2", &passes));
    // The dependency is on the suite, not on i1 or i2, so one call covers both cases.
    inner->depends_on(t1);
    master->add(t1);
    master->add(inner);
    master->add(new test_case("t3", &passes));
    return master;
}

// t3 depends on the failing t1 and is skipped, while t2, which stands between them and depends on
// nothing, still runs.
test_suite* skipped_case()
{
    test_suite* master = VARNO_TEST_SUITE("s");
    test_case* t1 = new test_case("t1", &fails);
    test_case* t2 = new test_case("t2", &passes);
    test_case* t3 = new test_case("t3", &passes);
    t3->depends_on(t1);
    master->add(t1);
    master->add(t2);
    master->add(t3);
    return master;
}

// Names the cases from case1 to case followed by n; with n zero or negative the loop does not run
// and the suite stays empty.
test_suite* many(int n)
{
    test_suite* master = VARNO_TEST_SUITE("many");
    for (int i = 0; i < n; ++i)
        master->add(new test_case("case" + std::to_string(i + 1), &passes));
    return master;
}

// Four cases, of which only gate runs: it fails, and the suite holding s1 to s3 is skipped with
// it.
test_suite* progress_with_skipped_suite()
{
    test_suite* master = VARNO_TEST_SUITE("progress");
    test_case* gate = new test_case("gate", &fails);
    test_suite* skipped = VARNO_TEST_SUITE("skipped");
    for (int i = 0; i < 3; ++i)
        skipped->add(new test_case("s" + std::to_string(i + 1), &passes));
    skipped->depends_on(gate);
    master->add(gate);
    master->add(skipped);
    return master;
}

// A memory fault in the second of three cases ends the run there.
test_suite* aborted_run()
{
    test_suite* master = VARNO_TEST_SUITE("aborting");
    master->add(new test_case("before", &passes));
    master->add(new test_case("fault", &writes_through_null));
    master->add(new test_case("after", &passes));
    return master;
}

test_suite* timeout()
{
    test_suite* master = VARNO_TEST_SUITE("timing");
    // The 0 is the number of expected failures, the 1 the time limit. Without the limit this case
    // would never return and next would never be reached.
    master->add(new test_case("endless", &loops_forever), 0, 1);
    master->add(new test_case("next", &passes));
    return master;
}

test_suite* exception_and_checkpoint()
{
    test_suite* master = VARNO_TEST_SUITE("s");
    master->add(new test_case("t1", &fails));
    master->add(new test_case("t2", &throws_runtime_error));
    return master;
}

// Between them the two cases yield passed checks, a warning, a message and a fatal failure, so
// each log level has something to show or leave out.
test_suite* levels()
{
    test_suite* master = VARNO_TEST_SUITE("levels");
    master->add(new test_case("t1", &warns_and_requires));
    master->add(new test_case("t2", &passes_three));
    return master;
}

// The names contain the characters that XML reserves, and both cases end in an error, one by a
// failed check and one by an exception, so the names turn up in the entries for both.
test_suite* hostile_names()
{
    test_suite* master = VARNO_TEST_SUITE("a<b & \"c\" 'd'");
    master->add(new test_case("x>y", &fails));
    master->add(new test_case("q&a", &throws_runtime_error));
    return master;
}

test_suite* registered_twice()
{
    test_suite* master = VARNO_TEST_SUITE("twice");
    test_case* tc = new test_case("t", &passes);
    master->add(tc);
    // tc already stands in the tree through add; this hands the same object to the framework a
    // second time.
    framework::register_test_unit(tc);
    return master;
}

// Prints what is left in argv from index 1 on, and whether argv[argc] is still the null pointer
// that C++ promises to main. The tree of one passing case lets the run go on normally.
test_suite* shows_arguments(int argc, char* argv[])
{
    std::cout << "argc " << argc << '\n';
    for (int i = 1; i < argc; ++i)
        std::cout << "argv[" << i << "] " << argv[i] << '\n';
    std::cout << "argv[argc] " << (argv[argc] == nullptr ? "null" : "not null") << '\n';
    return many(1);
}

} // namespace

// Picks the tree by exact comparison with argv[1]; some scenarios read argv[2] as well, each
// behind a test of argc. With no argument the name is empty, matches nothing and ends in the
// unknown-scenario message. A new scenario needs a branch here, above that message.
test_suite* init_unit_test_suite(int argc, char* argv[])
{
    std::string const scenario = argc > 1 ? argv[1] : "";
    if (scenario == "macros")
        return macros();
    if (scenario == "demo")
        return demo(argc > 2 && std::strcmp(argv[2], "expect") == 0);
    if (scenario == "nested_skip")
        return nested_skip();
    if (scenario == "skipped_case")
        return skipped_case();
    // Without a count there is one case; atoi turns text that is not a number into 0, which gives
    // an empty suite.
    if (scenario == "many")
        return many(argc > 2 ? std::atoi(argv[2]) : 1);
    if (scenario == "progress_skip")
        return progress_with_skipped_suite();
    if (scenario == "aborted")
        return aborted_run();
    if (scenario == "timeout")
        return timeout();
    if (scenario == "exception")
        return exception_and_checkpoint();
    if (scenario == "levels")
        return levels();
    if (scenario == "hostile")
        return hostile_names();
    if (scenario == "twice")
        return registered_twice();
    if (scenario == "arguments")
        return shows_arguments(argc, argv);
    if (scenario == "fail")
        return demo(false);
    if (scenario == "throw") {
        test_suite* master = VARNO_TEST_SUITE("throwing");
        master->add(new test_case("t", &throws_runtime_error));
        return master;
    }
    // Returns no tree and writes nothing, unlike an unknown name, which returns null after a
    // message on standard error.
    if (scenario == "null")
        return nullptr;
    // These checks run while the tree is being built, outside any test case. argc is at least 2
    // here, so the first holds and the second fails, and a valid tree is still returned.
    if (scenario == "check_in_init") {
        VARNO_CHECK(argc > 1);
        VARNO_CHECK_EQUAL(argc, 0);
        return many(1);
    }
    // The exception leaves this function before any suite has been created.
    if (scenario == "init_throws")
        throw std::invalid_argument("cannot build the tree");
    std::cerr << "unknown scenario '" << scenario << "'\n";
    return nullptr;
}
