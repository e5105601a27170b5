// Selection on the finished test tree: run-test paths, listing and shards.
#ifndef VARNO_TEST_IMPL_TEST_TREE_SELECTION_IPP
#define VARNO_TEST_IMPL_TEST_TREE_SELECTION_IPP

#include <varno/test/detail/test_tree_selection.hpp>

#include <varno/test/detail/run_test_filter.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

bool is_suite(test_unit_id id)
{
    return test_id_2_unit_type(id) == tut_suite;
}

counter_t count_cases(test_unit_id id)
{
    test_case_counter counter;
    traverse_test_tree(id, counter);
    return counter.m_count;
}

// What was taken out beneath a suite no longer counts in its expected failures.
void forget_expected_failures(test_suite& suite, counter_t removed)
{
    suite.p_expected_failures.set(suite.p_expected_failures >= removed ? suite.p_expected_failures - removed
                                                                       : 0);
}

template <typename KeepCase, typename Members>
counter_t prune(test_suite& suite, Members members_of, KeepCase keep_case, std::vector<const_string>& path)
{
    std::vector<test_unit_id>& members = members_of(suite);
    std::vector<test_unit_id> kept;
    counter_t count = 0;
    for (test_unit_id id : members) {
        test_unit const& member = framework::get<test_unit>(id);
        counter_t const expected_before = member.p_expected_failures;
        path.push_back(const_string(member.p_name.get()));
        int const verdict = keep_case(id, path); // 1 whole unit, 0 nothing, -1 look inside
        bool keep = verdict == 1;
        if (verdict == 1)
            count += count_cases(id);
        else if (verdict < 0 && is_suite(id)) {
            counter_t const inside =
                prune(const_cast<test_suite&>(framework::get<test_suite>(id)), members_of, keep_case, path);
            count += inside;
            keep = inside > 0;
        }
        path.pop_back();
        if (keep)
            kept.push_back(id);
        // The suite counted the member's expected failures when it was added: what left the tree
        // beneath it, or the member as a whole, no longer does.
        counter_t const expected_now = keep ? counter_t(member.p_expected_failures) : 0;
        if (expected_before > expected_now)
            forget_expected_failures(suite, expected_before - expected_now);
    }
    members = std::move(kept);
    return count;
}

} // namespace

counter_t test_tree_selection::select(test_suite& master, run_test_filter const& filter)
{
    std::vector<const_string> path;
    return prune(
        master, [](test_suite& s) -> std::vector<test_unit_id>& { return s.m_members; },
        [&](test_unit_id, std::vector<const_string> const& p) {
            switch (filter.classify(p)) {
            case run_test_filter::selected:
                return 1;
            case run_test_filter::on_path:
                return -1;
            case run_test_filter::excluded:
                break;
            }
            return 0;
        },
        path);
}

void test_tree_selection::keep_shard(test_suite& master, unsigned long index, unsigned long count)
{
    unsigned long next = 0;
    std::vector<const_string> path;
    prune(
        master, [](test_suite& s) -> std::vector<test_unit_id>& { return s.m_members; },
        [&](test_unit_id id, std::vector<const_string> const&) {
            if (is_suite(id))
                return -1;
            return next++ % count == index ? 1 : 0;
        },
        path);
}

void test_tree_selection::list(std::ostream& os, test_suite const& master)
{
    struct lister : test_tree_visitor {
        lister(std::ostream& o, test_unit_id m) : os(o), master(m) {}
        std::ostream& os;
        test_unit_id master;
        std::size_t depth = 0;

        void visit(test_case const& tc) override
        {
            os << std::string(depth * 4, ' ') << tc.p_name.get() << '\n';
        }
        bool test_suite_start(test_suite const& ts) override
        {
            if (ts.p_id != master)
                os << std::string(depth++ * 4, ' ') << ts.p_name.get() << "/\n";
            return true;
        }
        void test_suite_finish(test_suite const& ts) override
        {
            if (ts.p_id != master)
                --depth;
        }
    } walker(os, master.p_id);
    traverse_test_tree(master, walker);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
