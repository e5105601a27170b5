// Auto-registration: macros that declare test cases and suites where their bodies are written,
// and the builder that turns what they recorded into the master test suite.
#ifndef VARNO_TEST_AUTO_REGISTRATION_HPP
#define VARNO_TEST_AUTO_REGISTRATION_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/preprocessor.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <exception>
#include <new>
#include <type_traits>
#include <string>

namespace varno {
namespace unit_test {

class test_suite;

namespace ut_detail {

using auto_test_func = void (*)();

// Static initialisation only records what was declared; nothing is built before
// init_unit_test_suite runs, so no file depends on the order in which files are initialised.
// `tu_key` tells apart the translation units, whose records are replayed each in its own order.
VARNO_TEST_DECL void auto_register_test_case(void const* tu_key, char const* name, auto_test_func func,
                                             char const* file, std::size_t line) noexcept;
VARNO_TEST_DECL void auto_register_suite_begin(void const* tu_key, char const* name, char const* file,
                                               std::size_t line) noexcept;
VARNO_TEST_DECL void auto_register_suite_end(void const* tu_key, char const* file, std::size_t line) noexcept;
VARNO_TEST_DECL void auto_register_expected_failures(void const* tu_key, char const* case_name,
                                                     counter_t expected_failures, char const* file,
                                                     std::size_t line) noexcept;
// Labels of the test case `case_name` (a decorator like the two above), or of the innermost open
// suite when `case_name` is null.
VARNO_TEST_DECL void auto_register_labels(void const* tu_key, char const* case_name,
                                          char const* const* labels, std::size_t count, char const* file,
                                          std::size_t line) noexcept;
VARNO_TEST_DECL void auto_register_timeout(void const* tu_key, char const* case_name, unsigned int seconds,
                                           char const* file, std::size_t line) noexcept;
// The test case `case_name` is disabled, for `reason` (a string that lives as long as the program).
VARNO_TEST_DECL void auto_register_disabled(void const* tu_key, char const* case_name, char const* reason,
                                            char const* file, std::size_t line) noexcept;

// A set of test cases made from one declaration (one per sample of a dataset, one per type of a
// list): the declaration's static object, asked for its cases when the tree is built. It becomes
// a test suite named as the declaration, holding one test case per element.
class VARNO_TEST_DECL generated_cases {
public:
    // Called once, when the tree is built and before any other call: an exception here (a
    // dataset that cannot be made) fails the building of the tree.
    virtual void prepare() = 0;
    virtual std::size_t size() const = 0;
    // The name of the test case of element `index`. The log names a failing case by this name
    // alone, so it tells both the declaration and the element ("trims_2", "mean<int>").
    virtual std::string name(std::size_t index) const = 0;
    // The body of the test case of element `index`.
    virtual void run(std::size_t index) const = 0;

protected:
    ~generated_cases() = default;
};

VARNO_TEST_DECL void auto_register_generated_cases(void const* tu_key, char const* name,
                                                   generated_cases* cases, char const* file,
                                                   std::size_t line) noexcept;

// Builds the recorded units below a new master suite named `master_name` ("Master Test Suite"
// when empty), keeping only what the run-test parameter selects; when --list_content asks for the
// tree, it also tells the listing each unit's labels and disabled state (the framework then lists
// the tree instead of running it). A malformed declaration, or a run-test value that selects no
// test case, is a std::logic_error. The arguments are those of init_unit_test_suite.
VARNO_TEST_DECL test_suite* auto_test_tree_init(const_string master_name, int argc, char* argv[]);

// The static object of one declaration: constructing it records the declaration, by the
// recording function given first with the arguments that follow. The arguments take the
// function's parameter types as they are (not deduced from the arguments), so each converts
// where the macro is written, as it would in a direct call.
template <typename T> struct as_given {
    using type = T;
};

struct auto_registrar {
    template <typename... Params>
    auto_registrar(void (*record)(Params...) noexcept, typename as_given<Params>::type... args) noexcept
    {
        record(args...);
    }
};

// The body of a fixture test case: a fresh fixture for every run; its setup() (when it has one)
// before the body, its teardown() (when it has one) after the body, and its destructor last.
// The teardown runs whenever the setup was called, even if the setup or the body failed, as the
// destructor runs whenever the constructor completed; unlike a destructor it may end with a
// failed requirement, which fails the case. The first exception of the four steps leaves here
// and fails the case; later ones are dropped rather than letting two exceptions end the program.
template <typename Case, typename Body, typename... Args>
void run_on_fresh_fixture(Body const& body, Args const&... args)
{
    alignas(Case) unsigned char storage[sizeof(Case)];
    Case* test = ::new (static_cast<void*>(storage)) Case(args...);
    std::exception_ptr failure;
    try {
        Case::varno_fixture_setup(*test, 0);
        body(*test);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        Case::varno_fixture_teardown(*test, 0);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        test->~Case();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

template <typename Case> void run_fixture_test_case()
{
    run_on_fresh_fixture<Case>([](Case& test) { test.test_method(); });
}

// The same for a data-driven case: the body takes the sample, and so does the fixture's
// constructor when it has one that takes it.
template <typename Case, typename Sample> void run_fixture_data_case(Sample const& sample)
{
    auto const body = [&sample](Case& test) { test.test_method(sample); };
    if constexpr (std::is_constructible<Case, Sample const&>::value)
        run_on_fresh_fixture<Case>(body, sample);
    else
        run_on_fresh_fixture<Case>(body);
}

namespace {
// One per translation unit: its address names the file that a record came from.
[[maybe_unused]] char const s_auto_tu_key = 0;
} // namespace

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#define VARNO_AUTO_JOIN(a, b) VARNO_TEST_PP_CAT(a, b)
#define VARNO_AUTO_TU_KEY (&::varno::unit_test::ut_detail::s_auto_tu_key)

// A test case whose body follows the macro: VARNO_AUTO_TEST_CASE(name) { ... }
// The function behind it takes a name of the library's (as every function and class the macros
// declare does), so that a case may be named like a type, a function or a namespace that the file
// declares or brings in with a using-directive, without hiding it or making its name ambiguous.
#define VARNO_AUTO_TEST_CASE(test_name)                                                                      \
    VARNO_TEST_NAMED_(#test_name, VARNO_AUTO_JOIN(varno_test_case_, test_name))

// A test case named by free text, its body following the macro: VARNO_TEST("splits on blanks") { ... }
// The name is a string literal; the function behind it is named after the line. A name is
// refused when the tree is built if it holds a character of the selection syntax.
#define VARNO_TEST(name) VARNO_TEST_NAMED_(name, VARNO_AUTO_JOIN(varno_test_at_line_, __LINE__))
#define VARNO_TEST_NAMED_(name, function)                                                                    \
    static void function();                                                                                  \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_case_, function)(        \
        &::varno::unit_test::ut_detail::auto_register_test_case, VARNO_AUTO_TU_KEY, "" name, &function,      \
        __FILE__, __LINE__);                                                                                 \
    static void function()

// Members of the class derived from a fixture that call its setup() and teardown() when it has
// them, public or protected (a member of the derived class may call either).
#define VARNO_FIXTURE_HOOKS_()                                                                               \
    template <typename VarnoFixtureCase> static auto varno_fixture_setup(VarnoFixtureCase& t, int)->decltype(t.setup(), void())            \
    {                                                                                                        \
        t.setup();                                                                                           \
    }                                                                                                        \
    template <typename VarnoFixtureCase> static void varno_fixture_setup(VarnoFixtureCase&, long) {}                                       \
    template <typename VarnoFixtureCase> static auto varno_fixture_teardown(VarnoFixtureCase& t, int)->decltype(t.teardown(), void())      \
    {                                                                                                        \
        t.teardown();                                                                                        \
    }                                                                                                        \
    template <typename VarnoFixtureCase> static void varno_fixture_teardown(VarnoFixtureCase&, long) {}

// A test case run on a fresh Fixture, whose accessible members the body uses directly; the
// fixture's setup() and teardown(), when it has them, run before and after the body:
// VARNO_FIXTURE_TEST_CASE(name, Fixture) { ... }
#define VARNO_FIXTURE_TEST_CASE(test_name, fixture)                                                          \
    VARNO_FIXTURE_TEST_NAMED_(#test_name, fixture, VARNO_AUTO_JOIN(varno_fixture_case_, test_name))

// The same with a free-text name: VARNO_FIXTURE_TEST("starts empty", Fixture) { ... }
#define VARNO_FIXTURE_TEST(name, fixture)                                                                    \
    VARNO_FIXTURE_TEST_NAMED_(name, fixture, VARNO_AUTO_JOIN(varno_fixture_test_at_line_, __LINE__))
#define VARNO_FIXTURE_TEST_NAMED_(name, fixture, case_class)                                                 \
    namespace {                                                                                              \
    struct case_class : public fixture {                                                                     \
        void test_method();                                                                                  \
        VARNO_FIXTURE_HOOKS_()                                                                               \
    };                                                                                                       \
    }                                                                                                        \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_case_, case_class)(      \
        &::varno::unit_test::ut_detail::auto_register_test_case, VARNO_AUTO_TU_KEY, "" name,                 \
        &::varno::unit_test::ut_detail::run_fixture_test_case<case_class>, __FILE__, __LINE__);              \
    void case_class::test_method()

// A test suite holding every unit declared up to the matching VARNO_AUTO_TEST_SUITE_END(). Suites
// nest; opening a suite again (further down, or in another file) adds to the same suite.
#define VARNO_AUTO_TEST_SUITE(suite_name)                                                                    \
    namespace suite_name {                                                                                   \
    static ::varno::unit_test::ut_detail::auto_registrar                                                     \
        VARNO_AUTO_JOIN(varno_auto_suite_begin_,                                                             \
                        __LINE__)(&::varno::unit_test::ut_detail::auto_register_suite_begin,                 \
                                  VARNO_AUTO_TU_KEY, #suite_name, __FILE__, __LINE__);

#define VARNO_AUTO_TEST_SUITE_END()                                                                          \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_suite_end_, __LINE__)(   \
        &::varno::unit_test::ut_detail::auto_register_suite_end, VARNO_AUTO_TU_KEY, __FILE__, __LINE__);     \
    }

// Decorators, written before the test case they name (in the same suite): the number of failed
// assertions the case is allowed, and its time limit in seconds.
#define VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES(test_name, n)                                                 \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_expected_failures_,      \
                                                                         test_name)(                         \
        &::varno::unit_test::ut_detail::auto_register_expected_failures, VARNO_AUTO_TU_KEY, #test_name, (n), \
        __FILE__, __LINE__);

#define VARNO_AUTO_TEST_CASE_TIMEOUT(test_name, seconds)                                                     \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_timeout_, test_name)(    \
        &::varno::unit_test::ut_detail::auto_register_timeout, VARNO_AUTO_TU_KEY, #test_name, (seconds),     \
        __FILE__, __LINE__);

// A disabled test case: listed as disabled, not run but reported as skipped for its reason, unless
// the run-test parameter names it without wildcards. Written before the case (or the data-driven
// or typed declaration, whose every case it disables), in the same suite:
//     VARNO_AUTO_TEST_CASE_DISABLED(uploads, "the staging server is down until March")
#define VARNO_AUTO_TEST_CASE_DISABLED(test_name, reason)                                                     \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_disabled_, test_name)(   \
        &::varno::unit_test::ut_detail::auto_register_disabled, VARNO_AUTO_TU_KEY, #test_name, "" reason,    \
        __FILE__, __LINE__);

// Labels, for selecting by label (--run_test=@label), the listing and CTest's LABELS: written
// before the test case they name, in the same suite, or inside a suite for the whole suite.
// A label is a non-empty word without blanks and without any of , / @ * ; characters.
//     VARNO_AUTO_TEST_CASE_LABELS(uploads, "slow", "network")
//     VARNO_AUTO_TEST_SUITE_LABELS("database")
#define VARNO_AUTO_TEST_CASE_LABELS(test_name, ...)                                                          \
    static char const* const VARNO_AUTO_JOIN(varno_auto_labels_of_, test_name)[] = {__VA_ARGS__};            \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_labels_, test_name)(     \
        &::varno::unit_test::ut_detail::auto_register_labels, VARNO_AUTO_TU_KEY, #test_name,                 \
        VARNO_AUTO_JOIN(varno_auto_labels_of_, test_name),                                                   \
        sizeof(VARNO_AUTO_JOIN(varno_auto_labels_of_, test_name)) / sizeof(char const*), __FILE__,           \
        __LINE__);

#define VARNO_AUTO_TEST_SUITE_LABELS(...)                                                                    \
    static char const* const VARNO_AUTO_JOIN(varno_auto_suite_labels_of_, __LINE__)[] = {__VA_ARGS__};       \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_auto_suite_labels_,           \
                                                                         __LINE__)(                          \
        &::varno::unit_test::ut_detail::auto_register_labels, VARNO_AUTO_TU_KEY, nullptr,                    \
        VARNO_AUTO_JOIN(varno_auto_suite_labels_of_, __LINE__),                                              \
        sizeof(VARNO_AUTO_JOIN(varno_auto_suite_labels_of_, __LINE__)) / sizeof(char const*), __FILE__,      \
        __LINE__);

#endif

// In the one translation unit that defines VARNO_AUTO_TEST_MAIN (as the master suite's name in
// quotes, or as nothing for "Master Test Suite"), the test program's tree-building function.
#if defined(VARNO_AUTO_TEST_MAIN) && !defined(VARNO_TEST_AUTO_MAIN_DEFINED)
#define VARNO_TEST_AUTO_MAIN_DEFINED
varno::unit_test::test_suite* init_unit_test_suite(int argc, char* argv[])
{
    return ::varno::unit_test::ut_detail::auto_test_tree_init(
        ::varno::unit_test::const_string("" VARNO_AUTO_TEST_MAIN), argc, argv);
}
#endif
