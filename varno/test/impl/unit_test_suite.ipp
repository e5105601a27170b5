// The test tree: unit records, member lists, dependencies and the depth-first walk.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_SUITE_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_SUITE_IPP

#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/unit_test_parameters.hpp>

#include <cstdlib>
#include <utility>
#include <vector>

namespace varno {
namespace unit_test {

test_unit::test_unit(const_string name, test_unit_type t)
    : p_type(t), p_type_name(t == tut_case ? "case" : "suite"),
      p_name(std::string(name.begin(), name.size())), p_timeout(0), p_expected_failures(0), p_line_num(0)
{
}

void test_unit::depends_on(test_unit* tu)
{
    m_dependencies.push_back(tu->p_id);
}

bool test_unit::check_dependencies() const
{
    for (test_unit_id dep : m_dependencies) {
        if (!results_collector.results(dep).passed())
            return false;
    }
    return true;
}

bool test_unit::has_dependencies() const
{
    return !m_dependencies.empty();
}

test_case::test_case(const_string name, callback0<> const& test_func)
    : test_unit(name, tut_case), m_test_func(test_func)
{
    framework::register_test_unit(this);
}

test_suite::test_suite(const_string name) : test_unit(name, tut_suite)
{
    framework::register_test_unit(this);
}

test_suite::~test_suite() = default;

void test_suite::add(test_unit* tu, counter_t expected_failures, unsigned int timeout)
{
    if (expected_failures != 0)
        tu->p_expected_failures.set(expected_failures);
    p_expected_failures.set(p_expected_failures + tu->p_expected_failures);
    if (timeout != 0)
        tu->p_timeout.set(timeout);
    m_members.push_back(tu->p_id);
}

void test_suite::add(test_unit_generator const& gen, unsigned int timeout)
{
    while (test_unit* tu = gen.next())
        add(tu, 0, timeout);
}

test_unit_generator::~test_unit_generator() = default;

test_tree_visitor::~test_tree_visitor() = default;

test_case_counter::~test_case_counter() = default;

void traverse_test_tree(test_case const& tc, test_tree_visitor& V)
{
    V.visit(tc);
}

void traverse_test_tree(test_suite const& suite, test_tree_visitor& V)
{
    if (!V.test_suite_start(suite))
        return;

    try {
        if (runtime_config::random_seed() == 0) {
            // Iterate by index: a visitor may add members to this very suite while it is walked.
            for (std::size_t i = 0; i < suite.members().size(); ++i)
                traverse_test_tree(suite.members()[i], V);
        } else {
            // Shuffle a copy so that the suite keeps the order in which members were added.
            std::vector<test_unit_id> members(suite.members());
            for (std::size_t i = 1; i < members.size(); ++i)
                std::swap(members[i], members[std::size_t(std::rand()) % (i + 1)]);
            for (test_unit_id id : members)
                traverse_test_tree(id, V);
        }
    } catch (test_aborted const&) {
        // Every enclosing suite is finished on the abort's way out, innermost first.
        V.test_suite_finish(suite);
        throw;
    }

    V.test_suite_finish(suite);
}

void traverse_test_tree(test_unit const& tu, test_tree_visitor& V)
{
    if (tu.p_type == tut_case)
        traverse_test_tree(static_cast<test_case const&>(tu), V);
    else
        traverse_test_tree(static_cast<test_suite const&>(tu), V);
}

void traverse_test_tree(test_unit_id id, test_tree_visitor& V)
{
    if (test_id_2_unit_type(id) == tut_case)
        traverse_test_tree(framework::get<test_case>(id), V);
    else
        traverse_test_tree(framework::get<test_suite>(id), V);
}

namespace ut_detail {

std::string normalize_test_case_name(const_string name)
{
    if (!name.is_empty() && name[0] == '&')
        name.trim_left(1);
    return std::string(name.begin(), name.size());
}

} // namespace ut_detail

} // namespace unit_test
} // namespace varno

#endif
