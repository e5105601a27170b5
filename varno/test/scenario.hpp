// Scenarios: test cases and sections named as behaviour is described, "given ... when ... then".
// A scenario is a test case named by its free text; each step is a section whose name starts with
// its keyword, so failures, the log and --run_section read as the description.
#ifndef VARNO_TEST_SCENARIO_HPP
#define VARNO_TEST_SCENARIO_HPP

#include <varno/test/auto_registration.hpp>
#include <varno/test/section.hpp>

// VARNO_SCENARIO("a stack grows") { VARNO_GIVEN("an empty stack") { VARNO_WHEN("one is pushed") {
// VARNO_THEN("its size is 1") { ... } } } }. Every text is a string literal.
#define VARNO_SCENARIO(text) VARNO_TEST(text)
#define VARNO_GIVEN(text) VARNO_SECTION("Given: " text)
#define VARNO_WHEN(text) VARNO_SECTION("When: " text)
#define VARNO_AND_WHEN(text) VARNO_SECTION("And when: " text)
#define VARNO_THEN(text) VARNO_SECTION("Then: " text)
#define VARNO_AND_THEN(text) VARNO_SECTION("And then: " text)

#endif
