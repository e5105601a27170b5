// doctest's own main, compiled once and linked into every doctest workload program, so that no
// measured source pays for it.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
