// Small test trees whose cases send chosen assertion outcomes, run with the results collector as
// the only observer, so that report tests print real results records.
#ifndef VARNO_TEST_SUPPORT_RESULTS_TREE_HPP
#define VARNO_TEST_SUPPORT_RESULTS_TREE_HPP

#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>

namespace results_tree {

namespace vut = varno::unit_test;

// A case that reports `passes` passed and `failures` failed assertions, then optionally aborts
// (the way a case that threw is recorded). The registry owns the case.
inline vut::test_case* make_case(char const* name, unsigned passes, unsigned failures, bool aborts = false)
{
    return new vut::test_case(name, vut::callback0<>([passes, failures, aborts] {
                                  for (unsigned i = 0; i < passes; ++i)
                                      vut::framework::assertion_result(true);
                                  for (unsigned i = 0; i < failures; ++i)
                                      vut::framework::assertion_result(false);
                                  if (aborts)
                                      vut::framework::test_unit_aborted();
                              }));
}

// Runs `root` with the results collector alone observing, so nothing but records comes of it.
inline void run_collected(vut::test_unit const& root)
{
    vut::framework::reset_observers();
    vut::framework::register_observer(vut::results_collector_t::instance());
    vut::framework::run(root.p_id);
}

// The "demo" suite: t1 makes three passing checks, t2 one passing and one failing check.
// `t2_expected_failures` is the number of failures t2 is allowed.
struct demo_tree {
    explicit demo_tree(unsigned t2_expected_failures = 0)
        : suite(new vut::test_suite("demo")), t1(make_case("t1", 3, 0)), t2(make_case("t2", 1, 1))
    {
        suite->add(t1);
        suite->add(t2, t2_expected_failures);
    }

    vut::test_suite* suite;
    vut::test_case* t1;
    vut::test_case* t2;
};

// "outer" holds a failing case, a passing nested suite "mid", and a nested suite "inner" of two
// cases that depends on the failing case and so is skipped.
struct skipping_tree {
    skipping_tree()
        : suite(new vut::test_suite("outer")), failing(make_case("failing", 0, 1)),
          mid(new vut::test_suite("mid")), mid_case(make_case("mid_case", 2, 0)),
          inner(new vut::test_suite("inner")), a(make_case("a", 1, 0)), b(make_case("b", 1, 0))
    {
        mid->add(mid_case);
        inner->add(a);
        inner->add(b);
        inner->depends_on(failing);
        suite->add(failing);
        suite->add(mid);
        suite->add(inner);
    }

    vut::test_suite* suite;
    vut::test_case* failing;
    vut::test_suite* mid;
    vut::test_case* mid_case;
    vut::test_suite* inner;
    vut::test_case* a;
    vut::test_case* b;
};

} // namespace results_tree

#endif
