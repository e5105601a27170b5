// Catch2's own main, compiled once and linked into every Catch2 workload program (as Catch2's
// documentation advises, so that no measured source pays for it).
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
