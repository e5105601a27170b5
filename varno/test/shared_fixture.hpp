// Fixtures shared by many test cases: a suite fixture, built before the first test case of its
// suite runs and destroyed after the last, and a global fixture, around the whole run. A test case
// reaches the live instance with varno::unit_test::shared_fixture<Fixture>().
//
//     struct database { database() { connect(); } ~database() { disconnect(); } connection c; };
//     VARNO_GLOBAL_FIXTURE(log_silencer)
//     VARNO_AUTO_TEST_SUITE(queries)
//     VARNO_SUITE_FIXTURE(database)
//     VARNO_TEST("finds a row") { auto& db = varno::unit_test::shared_fixture<database>(); ... }
//     VARNO_AUTO_TEST_SUITE_END()
#ifndef VARNO_TEST_SHARED_FIXTURE_HPP
#define VARNO_TEST_SHARED_FIXTURE_HPP

#include <varno/test/auto_registration.hpp>
#include <varno/test/detail/config.hpp>

#include <cstddef>
#include <stdexcept>

namespace varno {
namespace unit_test {
namespace ut_detail {

// One shared fixture as declared: how to make and destroy an instance, and what to call it.
struct shared_fixture_type {
    char const* name; // the class as written in the declaration
    void* (*make)();
    void (*destroy)(void* instance);
    void const* key; // one per fixture class, for shared_fixture<F>()
    char const* file;
    std::size_t line;
};

template <typename Fixture> void* make_shared_fixture()
{
    return new Fixture();
}
template <typename Fixture> void destroy_shared_fixture(void* instance)
{
    delete static_cast<Fixture*>(instance);
}
template <typename Fixture> inline char const shared_fixture_key = 0;

// A suite fixture, recorded with the innermost open suite of its file as auto-registration does.
VARNO_TEST_DECL void auto_register_suite_fixture(void const* tu_key, shared_fixture_type const* fixture) noexcept;
VARNO_TEST_DECL void register_global_fixture(shared_fixture_type const* fixture) noexcept;

// The innermost live instance of the fixture class with this key; null when none is live.
VARNO_TEST_DECL void* live_shared_fixture(void const* key) noexcept;

} // namespace ut_detail

// The live instance of a suite or global fixture of class Fixture around the running test case
// (the innermost one when several are); a std::logic_error, which fails the case, when there is
// none.
template <typename Fixture> Fixture& shared_fixture()
{
    void* const instance = ut_detail::live_shared_fixture(&ut_detail::shared_fixture_key<Fixture>);
    if (instance == nullptr)
        throw std::logic_error("no suite or global fixture of this class is around the running test case");
    return *static_cast<Fixture*>(instance);
}

} // namespace unit_test
} // namespace varno

#define VARNO_SHARED_FIXTURE_TYPE_(fixture, object)                                                          \
    static ::varno::unit_test::ut_detail::shared_fixture_type const object{                                  \
        #fixture, &::varno::unit_test::ut_detail::make_shared_fixture<fixture>,                              \
        &::varno::unit_test::ut_detail::destroy_shared_fixture<fixture>,                                     \
        &::varno::unit_test::ut_detail::shared_fixture_key<fixture>, __FILE__, __LINE__};

// Inside VARNO_AUTO_TEST_SUITE(name) ... VARNO_AUTO_TEST_SUITE_END(): a Fixture (default
// constructed) shared by every test case of the suite and of the suites within it.
#define VARNO_SUITE_FIXTURE(fixture)                                                                         \
    VARNO_SHARED_FIXTURE_TYPE_(fixture, VARNO_AUTO_JOIN(varno_suite_fixture_type_, __LINE__))                \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_suite_fixture_, __LINE__)(    \
        &::varno::unit_test::ut_detail::auto_register_suite_fixture, VARNO_AUTO_TU_KEY,                      \
        &VARNO_AUTO_JOIN(varno_suite_fixture_type_, __LINE__));

// At namespace scope in any file of the program: a Fixture around the whole run, built before its
// first test case runs and destroyed after its last.
#define VARNO_GLOBAL_FIXTURE(fixture)                                                                        \
    VARNO_SHARED_FIXTURE_TYPE_(fixture, VARNO_AUTO_JOIN(varno_global_fixture_type_, __LINE__))               \
    static ::varno::unit_test::ut_detail::auto_registrar VARNO_AUTO_JOIN(varno_global_fixture_, __LINE__)(   \
        &::varno::unit_test::ut_detail::register_global_fixture,                                             \
        &VARNO_AUTO_JOIN(varno_global_fixture_type_, __LINE__));

#endif
