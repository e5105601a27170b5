// Selection on the finished test tree: run-test paths and shards.
#ifndef VARNO_TEST_IMPL_TEST_TREE_SELECTION_IPP
#define VARNO_TEST_IMPL_TEST_TREE_SELECTION_IPP

#include <varno/test/detail/test_tree_selection.hpp>

#include <varno/test/detail/run_test_filter.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

bool is_suite(test_unit_id id)
{
    return test_id_2_unit_type(id) == tut_suite;
}

enum class keep { nothing, whole, look_inside };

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

// Walks the members of `suite`, asking `decide(id, path, parent_state)` about each: whether to keep
// it whole, to drop it, or to look inside (a suite), and what its own members are to be told of it.
template <typename Members, typename Decide, typename State>
counter_t prune(test_suite& suite, Members members_of, Decide decide, State parent_state,
                std::vector<const_string>& path)
{
    std::vector<test_unit_id>& members = members_of(suite);
    std::vector<test_unit_id> kept;
    counter_t count = 0;
    for (test_unit_id id : members) {
        test_unit const& member = framework::get<test_unit>(id);
        counter_t const expected_before = member.p_expected_failures;
        path.push_back(const_string(member.p_name.get()));
        std::pair<keep, State> const verdict = decide(id, path, parent_state);
        bool is_kept = verdict.first == keep::whole;
        if (is_kept)
            count += count_cases(id);
        else if (verdict.first == keep::look_inside && is_suite(id)) {
            counter_t const inside =
                prune(const_cast<test_suite&>(framework::get<test_suite>(id)), members_of, decide, verdict.second, path);
            count += inside;
            is_kept = inside > 0;
        }
        path.pop_back();
        if (is_kept)
            kept.push_back(id);
        // The suite counted the member's expected failures when it was added: what left the tree
        // beneath it, or the member as a whole, no longer does.
        counter_t const expected_now = is_kept ? counter_t(member.p_expected_failures) : 0;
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
    std::vector<const_string> const no_labels;
    using verdict = run_test_filter::verdict;
    return prune(
        master, [](test_suite& s) -> std::vector<test_unit_id>& { return s.m_members; },
        [&](test_unit_id id, std::vector<const_string> const& p, verdict parent) {
            bool const is_case = !is_suite(id);
            verdict const v = filter.judge(p, is_case, no_labels, parent);
            if (v == run_test_filter::excluded || (is_case && v == run_test_filter::open))
                return std::make_pair(keep::nothing, v);
            return std::make_pair(is_case ? keep::whole : keep::look_inside, v);
        },
        filter.top(), path);
}

void test_tree_selection::keep_shard(test_suite& master, unsigned long index, unsigned long count)
{
    // The test cases in declaration order, and for every unit the run of them that lies beneath it.
    std::vector<test_unit_id> cases;
    std::unordered_map<test_unit_id, std::pair<std::size_t, std::size_t>> beneath;
    std::vector<test_unit const*> dependents;
    struct collector {
        std::vector<test_unit_id>& cases;
        std::unordered_map<test_unit_id, std::pair<std::size_t, std::size_t>>& beneath;
        std::vector<test_unit const*>& dependents;
        void walk(test_unit_id id)
        {
            test_unit const& unit = framework::get<test_unit>(id);
            if (!unit.m_dependencies.empty())
                dependents.push_back(&unit);
            std::size_t const first = cases.size();
            if (is_suite(id)) {
                for (test_unit_id member : framework::get<test_suite>(id).m_members)
                    walk(member);
            } else {
                cases.push_back(id);
            }
            beneath[id] = std::make_pair(first, cases.size());
        }
    } collect{cases, beneath, dependents};
    for (test_unit_id member : master.m_members)
        collect.walk(member);

    // A unit that depends on another needs its result, so both go to one shard: every case
    // beneath the one and beneath the other fall into one group (union-find over the cases).
    std::vector<std::size_t> group(cases.size());
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i] = i;
    auto root = [&group](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    auto join = [&](std::pair<std::size_t, std::size_t> run, std::size_t with) {
        for (std::size_t i = run.first; i < run.second; ++i)
            group[root(i)] = root(with);
    };
    for (test_unit const* unit : dependents) {
        std::pair<std::size_t, std::size_t> const own = beneath[unit->p_id];
        if (own.first == own.second)
            continue;
        for (test_unit_id dependency : unit->m_dependencies) {
            auto const found = beneath.find(dependency); // one the selection left out binds nothing
            if (found != beneath.end() && found->second.first != found->second.second) {
                join(own, own.first);
                join(found->second, own.first);
            }
        }
    }

    // Groups are dealt round robin in the order of their first case, the first to shard 0: with
    // no dependencies, every case is its own group.
    std::vector<unsigned long> shard_of_group(cases.size(), count);
    unsigned long next = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        unsigned long& shard = shard_of_group[root(i)];
        if (shard == count)
            shard = next++ % count;
    }
    // A case's run beneath it is the case alone: its group's shard says whether it stays.
    auto in_shard = [&](test_unit_id id) {
        auto const found = beneath.find(id);
        return found != beneath.end() && shard_of_group[root(found->second.first)] == index;
    };

    std::vector<const_string> path;
    prune(
        master, [](test_suite& s) -> std::vector<test_unit_id>& { return s.m_members; },
        [&](test_unit_id id, std::vector<const_string> const&, int) {
            if (is_suite(id))
                return std::make_pair(keep::look_inside, 0);
            return std::make_pair(in_shard(id) ? keep::whole : keep::nothing, 0);
        },
        0, path);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
