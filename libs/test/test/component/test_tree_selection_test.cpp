// Component tests of the selection on the finished test tree: run-test paths, shards dealt round
// robin in declaration order, emptied suites taken out, expected failures that leave with their
// cases, and the listing.
#include <varno/test/detail/run_test_filter.hpp>
#include <varno/test/detail/test_tree_listing.hpp>
#include <varno/test/detail/test_tree_selection.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace varno::unit_test;
using ut_detail::test_tree_selection;

namespace {

void body() {}

// master: a, s1/{b, c(2 expected failures), s2/{d}}, e
test_suite* make_tree()
{
    test_suite* master = new test_suite("m");
    master->add(new test_case("a", &body));
    test_suite* s1 = new test_suite("s1");
    s1->add(new test_case("b", &body));
    s1->add(new test_case("c", &body), 2);
    test_suite* s2 = new test_suite("s2");
    s2->add(new test_case("d", &body));
    s1->add(s2);
    master->add(s1);
    master->add(new test_case("e", &body));
    return master;
}

std::string listing(test_suite const& master)
{
    std::ostringstream os;
    ut_detail::test_tree_listing::write_plain(os, master);
    return os.str();
}

TEST(TestTreeSelection, ListsEveryUnitWithSuitesEndingInASlash)
{
    EXPECT_EQ(listing(*make_tree()), "a\ns1/\n    b\n    c\n    s2/\n        d\ne\n");
}

TEST(TestTreeSelection, SelectsByPathAndTakesOutWhatHoldsNothingSelected)
{
    struct row {
        char const* run_test;
        counter_t kept;
        char const* listing;
        counter_t s1_expected_failures; // of the suite s1, when it stays
    };
    row const rows[] = {
        {"s1/s2", 1, "s1/\n    s2/\n        d\n", 0},
        {"s1/c,e", 2, "s1/\n    c\ne\n", 2},
        {"*/b", 1, "s1/\n    b\n", 0},
        {"s1", 3, "s1/\n    b\n    c\n    s2/\n        d\n", 2},
        {"nothing", 0, "", 0},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(r.run_test);
        test_suite* master = make_tree();
        EXPECT_EQ(test_tree_selection::select(*master, ut_detail::run_test_filter(r.run_test)), r.kept);
        EXPECT_EQ(listing(*master), r.listing);
        // A suite's expected failures follow its members: c's two leave with c.
        for (test_unit_id id : master->members()) {
            test_unit const& member = framework::get<test_unit>(id);
            if (member.p_name.get() == "s1") {
                EXPECT_EQ(member.p_expected_failures.get(), r.s1_expected_failures);
            }
        }
    }
}

TEST(TestTreeSelection, ShardsDealTheCasesRoundRobinInDeclarationOrder)
{
    // Declaration order: a, b, c, d, e.
    char const* const expected[3] = {"a\ns1/\n    s2/\n        d\n", "s1/\n    b\ne\n", "s1/\n    c\n"};
    for (unsigned long i = 0; i < 3; ++i) {
        test_suite* master = make_tree();
        test_tree_selection::keep_shard(*master, i, 3);
        EXPECT_EQ(listing(*master), expected[i]) << "shard " << i;
    }
    test_suite* master = make_tree();
    test_tree_selection::keep_shard(*master, 6, 7);
    EXPECT_EQ(listing(*master), "") << "a shard with no case holds nothing";
    EXPECT_EQ(master->p_expected_failures.get(), 0u) << "c's expected failures left with it";
}

// A unit that depends on another is dealt with it: its cases and the other's go to one shard, in
// the place of the first of them; the rest are dealt round robin as before.
TEST(TestTreeSelection, ShardsKeepAUnitWithWhatItDependsOn)
{
    // master: a, b (depends on a), c, s/{d, e} (s depends on c), f (depends on g, left out).
    auto make = [] {
        test_suite* master = new test_suite("m");
        test_case* a = new test_case("a", &body);
        master->add(a);
        test_case* b = new test_case("b", &body);
        b->depends_on(a);
        master->add(b);
        test_case* c = new test_case("c", &body);
        master->add(c);
        test_suite* s = new test_suite("s");
        s->add(new test_case("d", &body));
        s->add(new test_case("e", &body));
        s->depends_on(c);
        master->add(s);
        test_case* f = new test_case("f", &body);
        test_case* outside = new test_case("g", &body); // not in the tree
        f->depends_on(outside);
        master->add(f);
        return master;
    };
    struct row {
        unsigned long index, count;
        char const* listing;
    };
    row const rows[] = {
        {0, 2, "a\nb\nf\n"},
        {1, 2, "c\ns/\n    d\n    e\n"},
        {0, 3, "a\nb\n"},
        {1, 3, "c\ns/\n    d\n    e\n"},
        {2, 3, "f\n"},
        {3, 4, ""},
    };
    for (row const& r : rows) {
        test_suite* master = make();
        test_tree_selection::keep_shard(*master, r.index, r.count);
        EXPECT_EQ(listing(*master), r.listing) << "shard " << r.index << "/" << r.count;
    }
}

} // namespace
