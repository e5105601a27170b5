// Suite and global fixtures: their declarations, the chains of suite fixtures around test cases,
// and the instances live in this process.
#ifndef VARNO_TEST_IMPL_SHARED_FIXTURE_IPP
#define VARNO_TEST_IMPL_SHARED_FIXTURE_IPP

#include <varno/test/detail/shared_fixture_runs.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/shared_fixture.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <iostream>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>

namespace varno {
namespace unit_test {
namespace ut_detail {

bool g_shared_fixtures_declared = false;

namespace {

// A fixture that a test case needs: global ones have no suite.
struct needed_fixture {
    shared_fixture_type const* type;
    test_unit_id suite;
    std::string const* suite_name;
};

struct live_instance {
    needed_fixture fixture;
    void* instance;
};

struct shared_fixture_state {
    std::vector<shared_fixture_type const*> globals;
    bool out_of_memory = false;
    std::vector<std::vector<suite_fixture_link>> chains;
    std::unordered_map<test_unit_id, std::size_t> chain_of_case;
    std::vector<live_instance> live; // outermost first
    // Why a fixture could not be built in this process, by suite and fixture: every later case
    // it would have served fails with the same reason, without another try.
    std::map<std::pair<test_unit_id, shared_fixture_type const*>, std::string> failed;
    std::vector<needed_fixture> needed; // kept from case to case
};

shared_fixture_state& s_state()
{
    static shared_fixture_state state;
    return state;
}

std::string describe(needed_fixture const& f)
{
    if (f.suite == INV_TEST_UNIT_ID)
        return std::string("global fixture ") + f.type->name;
    return std::string("suite fixture ") + f.type->name + " of test suite \"" + *f.suite_name + "\"";
}

// Runs a fixture's constructor or destructor under the execution monitor, so that a fault in it
// (an exception, a signal) is reported instead of ending the program.
struct fixture_step {
    shared_fixture_type const* type;
    void** instance;
    bool make;
    int operator()() const
    {
        if (make)
            *instance = type->make();
        else
            type->destroy(*instance);
        return 0;
    }
};

// The message of a failed step, or empty when it succeeded.
std::string run_step(needed_fixture const& f, void*& instance, bool make)
{
    try {
        execution_monitor monitor;
        monitor.execute(callback0<int>(fixture_step{f.type, &instance, make}), runtime_config::catch_sys_errors(),
                        0);
    } catch (execution_exception const& ex) {
        return describe(f) + (make ? " could not be built: " : " failed when destroyed: ") +
               std::string(ex.what().begin(), ex.what().size());
    }
    return std::string();
}

// Destroys the live instances from `from` on, innermost first. A destructor's failure belongs to
// no test case any more: it is said on standard error.
void destroy_from(std::size_t from)
{
    shared_fixture_state& state = s_state();
    while (state.live.size() > from) {
        live_instance const last = state.live.back();
        state.live.pop_back();
        void* instance = last.instance;
        std::string const failure = run_step(last.fixture, instance, false);
        if (!failure.empty())
            std::cerr << "Varno.Test warning: " << failure << std::endl;
    }
}

} // namespace

void register_global_fixture(shared_fixture_type const* fixture) noexcept
{
    shared_fixture_state& state = s_state();
    try {
        state.globals.push_back(fixture);
        g_shared_fixtures_declared = true;
    } catch (std::bad_alloc const&) {
        state.out_of_memory = true;
    }
}

std::size_t add_suite_fixture_chain(std::vector<suite_fixture_link> chain)
{
    shared_fixture_state& state = s_state();
    state.chains.push_back(std::move(chain));
    g_shared_fixtures_declared = true;
    return state.chains.size() - 1;
}

void set_case_fixture_chain(test_unit_id test_case, std::size_t chain)
{
    s_state().chain_of_case[test_case] = chain;
}

std::string const* enter_shared_fixtures(test_case const& tc)
{
    shared_fixture_state& state = s_state();
    if (state.out_of_memory) {
        static std::string const lost = "out of memory while recording the global fixtures";
        return &lost;
    }
    std::vector<needed_fixture>& needed = state.needed;
    needed.clear();
    for (shared_fixture_type const* type : state.globals)
        needed.push_back(needed_fixture{type, INV_TEST_UNIT_ID, nullptr});
    auto const chain = state.chain_of_case.find(tc.p_id);
    if (chain != state.chain_of_case.end())
        for (suite_fixture_link const& link : state.chains[chain->second])
            needed.push_back(needed_fixture{link.type, link.suite, &link.suite_name});

    std::size_t kept = 0;
    while (kept < state.live.size() && kept < needed.size() && state.live[kept].fixture.type == needed[kept].type &&
           state.live[kept].fixture.suite == needed[kept].suite)
        ++kept;
    destroy_from(kept);
    for (std::size_t i = kept; i < needed.size(); ++i) {
        auto const key = std::make_pair(needed[i].suite, needed[i].type);
        auto const failed = state.failed.find(key);
        if (failed != state.failed.end())
            return &failed->second;
        void* instance = nullptr;
        std::string failure = run_step(needed[i], instance, true);
        if (!failure.empty())
            return &state.failed.emplace(key, std::move(failure)).first->second;
        state.live.push_back(live_instance{needed[i], instance});
    }
    return nullptr;
}

void leave_suite_fixtures(test_unit_id suite)
{
    shared_fixture_state& state = s_state();
    for (std::size_t i = 0; i < state.live.size(); ++i)
        if (state.live[i].fixture.suite == suite) {
            destroy_from(i);
            return;
        }
}

void leave_shared_fixtures()
{
    destroy_from(0);
}

void* live_shared_fixture(void const* key) noexcept
{
    std::vector<live_instance> const& live = s_state().live;
    for (auto i = live.rbegin(); i != live.rend(); ++i)
        if (i->fixture.type->key == key)
            return i->instance;
    return nullptr;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
