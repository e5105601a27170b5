// A suite fixture declared outside every suite has no suite to serve: the tree is not built.
#define VARNO_AUTO_TEST_MAIN "fixture outside a suite"
#include <varno/test/shared_fixture.hpp>
#include <varno/test/unit_test.hpp>

namespace {
struct resource {
};
} // namespace

VARNO_SUITE_FIXTURE(resource)

VARNO_TEST("never runs") {}
