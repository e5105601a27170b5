// Fixtures with setup() and teardown(): run around the body, whatever the body and the setup did;
// a failed requirement in the teardown fails its case and the run goes on.
#define VARNO_AUTO_TEST_MAIN "setup and teardown"
#include <varno/test/unit_test.hpp>

namespace {

struct traced {
    traced() { VARNO_MESSAGE("constructor"); }
    ~traced() { VARNO_MESSAGE("destructor"); }
    void setup() { VARNO_MESSAGE("setup"); }
    void teardown() { VARNO_MESSAGE("teardown"); }
};

// The hooks may be protected, as they usually are in a fixture class.
class protected_hooks {
protected:
    void setup() { VARNO_MESSAGE("protected setup"); }
    void teardown() { VARNO_MESSAGE("protected teardown"); }
};

struct failing_teardown : traced {
    void teardown()
    {
        VARNO_MESSAGE("teardown");
        VARNO_REQUIRE(released);
        VARNO_MESSAGE("never reached");
    }
    bool released = false;
};

struct failing_setup : traced {
    void setup()
    {
        VARNO_MESSAGE("setup");
        VARNO_REQUIRE_EQUAL(connections, 1);
    }
    int connections = 0;
};

struct skipping_setup : traced {
    void setup() { VARNO_TEST_SKIP("no device"); }
};

} // namespace

VARNO_FIXTURE_TEST_CASE(in_order, traced)
{
    VARNO_MESSAGE("body");
}

VARNO_FIXTURE_TEST_CASE(protected_members, protected_hooks)
{
    VARNO_MESSAGE("body");
}

VARNO_FIXTURE_TEST_CASE(require_fails_in_teardown, failing_teardown)
{
    VARNO_MESSAGE("body");
}

VARNO_FIXTURE_TEST_CASE(require_fails_in_setup, failing_setup)
{
    VARNO_MESSAGE("never reached");
}

VARNO_FIXTURE_TEST_CASE(require_fails_in_body, traced)
{
    VARNO_REQUIRE(false);
}

VARNO_FIXTURE_TEST_CASE(skipped_in_setup, skipping_setup)
{
    VARNO_MESSAGE("never reached");
}

VARNO_AUTO_TEST_CASE(runs_after_them)
{
    VARNO_CHECK(true);
}
