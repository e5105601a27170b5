// Selection on the finished test tree, whoever built it: the run-test parameter's paths and the
// deal of the selected test cases into shards (detail/test_tree_listing.hpp lists what is selected).
#ifndef VARNO_TEST_DETAIL_TEST_TREE_SELECTION_HPP
#define VARNO_TEST_DETAIL_TEST_TREE_SELECTION_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>


namespace varno {
namespace unit_test {

class test_suite;

namespace ut_detail {

class run_test_filter;

// The only writer of a suite's members besides test_suite::add. Units taken out of the tree stay
// registered (the framework still owns them) but are no longer reached by any walk.
class VARNO_TEST_DECL test_tree_selection {
public:
    // Keeps what the filter selects beneath `master`; a suite stays only while something beneath
    // it does. Returns the number of test cases kept.
    static counter_t select(test_suite& master, run_test_filter const& filter);

    // Keeps shard `index` of `count`: the test cases in declaration order dealt round robin, the
    // first to shard 0. Suites left empty are taken out.
    static void keep_shard(test_suite& master, unsigned long index, unsigned long count);
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
