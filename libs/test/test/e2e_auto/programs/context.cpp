// Context on failure: scoped messages and checkpoints shown with the failures made inside them,
// and only with those.
#define VARNO_AUTO_TEST_MAIN "context"
#include <varno/test/unit_test.hpp>

#include <csignal>
#include <stdexcept>
#include <string>

namespace {

struct row {
    int input;
    int expected;
};

int twice(int x)
{
    return x == 3 ? 7 : 2 * x;
}

struct throws_when_printed {};

std::ostream& operator<<(std::ostream&, throws_when_printed const&)
{
    throw std::runtime_error("cannot print");
}

} // namespace

// A failure in a loop names its row; the passing rows write nothing.
VARNO_AUTO_TEST_CASE(loop_names_its_row)
{
    row const rows[] = {{1, 2}, {2, 4}, {3, 6}, {4, 8}};
    for (row const& r : rows) {
        VARNO_TEST_INFO("row " << r.input);
        VARNO_CHECK_EQUAL(twice(r.input), r.expected);
    }
}

// Nested scopes are shown outermost first; a scope that has closed is not shown.
VARNO_AUTO_TEST_CASE(nested_scopes)
{
    std::string const text = "a\tb";
    VARNO_TEST_CONTEXT("input \"" << text << '"')
    {
        VARNO_TEST_INFO("step " << 1);
        VARNO_CHECK(text.size() == 1);
    }
    VARNO_CHECK(text.empty());
}

// Every level of failure carries the context; a message (not a failure) does not.
VARNO_AUTO_TEST_CASE(every_level)
{
    VARNO_TEST_INFO("level scope");
    VARNO_MESSAGE("a message");
    VARNO_WARN(1 == 2);
    VARNO_ERROR("an error");
    VARNO_REQUIRE(1 == 2);
}

// A failed check shows its scopes, not the last checkpoint: that goes with a caught error only.
VARNO_AUTO_TEST_CASE(checkpoint_on_failure)
{
    VARNO_CHECKPOINT("before the parse");
    VARNO_CHECK(false);
    VARNO_TEST_INFO("after");
    VARNO_CHECKPOINT("before the second check");
    VARNO_CHECK(false);
}

// A context message that throws while shown leaves the failure's entry whole.
VARNO_AUTO_TEST_CASE(message_that_throws)
{
    VARNO_TEST_INFO("value " << throws_when_printed());
    VARNO_CHECK(false);
}

// A signal leaves the body without closing its scopes; the next case's failure must not show them.
VARNO_AUTO_TEST_CASE(left_by_a_signal)
{
    VARNO_TEST_INFO("left open by the signal");
    std::raise(SIGTRAP);
}

VARNO_AUTO_TEST_CASE(after_the_signal)
{
    VARNO_CHECK(false);
}
