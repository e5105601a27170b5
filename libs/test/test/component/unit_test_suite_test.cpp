// Component tests of the test tree: identifiers and their kinds, units and member lists, name
// normalisation, the depth-first walk with its shuffling, and the tree-building macros.
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "runtime_params.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vut = varno::unit_test;
using varno::test_support::set_runtime_params;

namespace {

// Body for cases that exist only to be placed in a tree: a walk hands the case to a visitor, and
// no test here calls this function.
void nothing() {}

// Constructed during static initialisation, before any test builds a tree, and a case before a
// suite: the first units this program ever registers.
vut::test_case* const s_first_case = new vut::test_case("first_case", &nothing);
// IdentifiersFollowConstructionOrderPerKind expects these two units to hold the lowest identifier
// of their kinds, so no other unit may be registered ahead of them.
vut::test_suite* const s_first_suite = new vut::test_suite("first_suite");

std::string name_of(vut::test_unit const& tu)
{
    return tu.p_name;
}

// Writes every visit of the walk into a list; refuses to enter one chosen suite, and can throw
// a chosen exception when it visits one chosen case.
class recording_visitor : public vut::test_tree_visitor {
public:
    void visit(vut::test_case const& tc) override
    {
        // The event is recorded before the throw below, so a case that throws still shows up in
        // the list as visited.
        events.push_back("visit " + name_of(tc));
        // The thrower is tested as well as the identifier, so a visitor left at its defaults does
        // not throw.
        if (tc.p_id == throw_at && thrower)
            thrower();
    }
    bool test_suite_start(vut::test_suite const& ts) override
    {
        // Recorded before the answer is given: a refused suite leaves a "start" entry with no
        // "finish" to match.
        events.push_back("start " + name_of(ts));
        return ts.p_id != refused;
    }
    void test_suite_finish(vut::test_suite const& ts) override { events.push_back("finish " + name_of(ts)); }

    vut::test_unit_id refused = vut::INV_TEST_UNIT_ID;
    vut::test_unit_id throw_at = vut::INV_TEST_UNIT_ID;
    // A plain function pointer is enough because the lambdas assigned to it capture nothing.
    void (*thrower)() = nullptr;
    std::vector<std::string> events;
};

// The unit is not deleted by the tests. It registers itself when constructed and can be looked up
// by its identifier from then on.
vut::test_case* make_case(char const* name)
{
    return new vut::test_case(name, &nothing);
}

// The units in the braced list are constructed before this function runs, so nested members are
// registered ahead of the suite that holds them. They are added with the default failures and
// time-out of add().
vut::test_suite* make_suite(char const* name, std::initializer_list<vut::test_unit*> members = {})
{
    vut::test_suite* ts = new vut::test_suite(name);
    for (vut::test_unit* tu : members)
        ts->add(tu);
    return ts;
}

// Each call uses a fresh visitor that refuses nothing and throws nothing, so the result is the
// full sequence of one walk.
std::vector<std::string> walk(vut::test_unit const& root)
{
    recording_visitor v;
    vut::traverse_test_tree(root, v);
    return v.events;
}

using events = std::vector<std::string>;

} // namespace

// The rows sit on both sides of the boundary: 0xFFFF is the largest value whose upper half is zero
// and still means a suite, while 0x10000 is the smallest with a bit set there and means a case.
// The kind is read from the number alone, with no unit needing to exist, so even 0xFFFFFFFF gets
// an answer.
TEST(TestIdToUnitType, TheUpperSixteenBitsTellTheKind)
{
    struct row {
        vut::test_unit_id id;
        vut::test_unit_type expected;
    };
    for (row const& r :
         {row{0, vut::tut_suite}, row{1, vut::tut_suite}, row{0xFEFF, vut::tut_suite},
          row{0xFFFF, vut::tut_suite}, row{0x10000, vut::tut_case}, row{0xFFFFFFFD, vut::tut_case},
          row{0xFFFFFFFE, vut::tut_case}, row{0xFFFFFFFF, vut::tut_case}})
        EXPECT_EQ(vut::test_id_2_unit_type(r.id), r.expected) << std::hex << r.id;
}

// An ampersand counts only in first position, and only one is dropped: "&&f" gives "&f" and "a&b"
// stays whole. The empty string and a lone "&" both have to give an empty name. The macro tests
// further down expect the same stripping, where &free_test_function yields "free_test_function".
TEST(NormalizeTestCaseName, RemovesOneLeadingAmpersandOnly)
{
    struct row {
        char const* name;
        char const* expected;
    };
    for (row const& r : {row{"&f", "f"}, row{"&&f", "&f"}, row{"f", "f"}, row{"", ""}, row{"&", ""},
                         row{"a&b", "a&b"}, row{"&C::m", "C::m"}})
        EXPECT_EQ(vut::ut_detail::normalize_test_case_name(r.name), r.expected) << r.name;
}

TEST(TestUnit, IsRegisteredAtConstructionWithItsFieldsCleared)
{
    std::string name = "the case";
    vut::test_case* tc = new vut::test_case(name, &nothing);
    // Changing the source string after construction shows that the unit keeps its own copy of the
    // name.
    name = "changed";
    vut::test_suite* ts = new vut::test_suite("the suite");

    EXPECT_EQ(tc->p_type, vut::tut_case);
    EXPECT_EQ(tc->p_type_name.get(), vut::const_string("case"));
    EXPECT_EQ(tc->p_name.get(), "the case");
    EXPECT_EQ(tc->p_timeout.get(), 0u);
    EXPECT_EQ(tc->p_expected_failures.get(), 0u);
    EXPECT_EQ(vut::test_id_2_unit_type(tc->p_id), vut::tut_case);
    // Addresses are compared, so the lookup must return the constructed object itself and not an
    // equal copy.
    EXPECT_EQ(&vut::framework::get<vut::test_case>(tc->p_id), tc);

    EXPECT_EQ(ts->p_type, vut::tut_suite);
    EXPECT_EQ(ts->p_type_name.get(), vut::const_string("suite"));
    EXPECT_EQ(ts->p_name.get(), "the suite");
    EXPECT_TRUE(ts->members().empty());
    EXPECT_EQ(vut::test_id_2_unit_type(ts->p_id), vut::tut_suite);
    EXPECT_EQ(&vut::framework::get<vut::test_suite>(ts->p_id), ts);
}

TEST(TestUnit, IdentifiersFollowConstructionOrderPerKind)
{
    EXPECT_EQ(s_first_case->p_id, vut::MIN_TEST_CASE_ID);
    EXPECT_EQ(s_first_suite->p_id, vut::MIN_TEST_SUITE_ID);

    // Cases and suites are created interleaved: b directly follows a in number although two suites
    // were made in between, so each kind has its own counter. Only differences are checked here,
    // because other tests may already have registered units.
    vut::test_case* a = make_case("a");
    vut::test_suite* s = make_suite("s");
    vut::test_suite* t = make_suite("t");
    vut::test_case* b = make_case("b");
    EXPECT_EQ(b->p_id, a->p_id + 1);
    EXPECT_EQ(t->p_id, s->p_id + 1);
}

TEST(TestSuiteAdd, AppliesExpectedFailuresAndTimeOutThenAppends)
{
    vut::test_suite* ts = make_suite("s");
    vut::test_case* preset = make_case("preset");
    preset->p_expected_failures.set(2);
    preset->p_timeout.set(7);
    vut::test_case* given = make_case("given");

    // Zero for failures or time-out means "leave the unit's own value", so preset keeps 2 and 7.
    // The suite still adds the 2 to its own total.
    ts->add(preset, 0, 0);
    EXPECT_EQ(preset->p_expected_failures.get(), 2u);
    EXPECT_EQ(preset->p_timeout.get(), 7u);
    EXPECT_EQ(ts->p_expected_failures.get(), 2u);

    // Non-zero arguments replace the unit's values before the suite adds them up: 2 from preset
    // plus 3 from given makes 5.
    ts->add(given, 3, 10);
    EXPECT_EQ(given->p_expected_failures.get(), 3u);
    EXPECT_EQ(given->p_timeout.get(), 10u);
    EXPECT_EQ(ts->p_expected_failures.get(), 5u);

    // The sum is taken when a member is added; later changes do not reach the suite.
    given->p_expected_failures.set(9);
    EXPECT_EQ(ts->p_expected_failures.get(), 5u);

    EXPECT_EQ(ts->members(), (std::vector<vut::test_unit_id>{preset->p_id, given->p_id}));
}

TEST(TestSuiteAdd, ANestedSuiteBringsWhatItHeldWhenAdded)
{
    vut::test_suite* outer = make_suite("outer");
    vut::test_suite* inner = make_suite("inner");
    inner->add(make_case("a"), 2);
    outer->add(inner);
    // Added after inner already belongs to outer: inner rises from 2 to 6, while outer stays at
    // the 2 it took over on adding. A tree therefore has to be filled from the inside out for the
    // totals to agree.
    inner->add(make_case("b"), 4);

    EXPECT_EQ(inner->p_expected_failures.get(), 6u);
    EXPECT_EQ(outer->p_expected_failures.get(), 2u);
}

TEST(TestSuiteAdd, AUnitAddedTwiceIsVisitedOncePerMembership)
{
    vut::test_case* a = make_case("a");
    // Members are a list of identifiers in which duplicates are kept, so the same case fills two
    // places.
    vut::test_suite* ts = make_suite("s", {a, a});
    EXPECT_EQ(walk(*ts), (events{"start s", "visit a", "visit a", "finish s"}));
}

namespace {

// Yields the given units, then null.
class list_generator : public vut::test_unit_generator {
public:
    explicit list_generator(std::vector<vut::test_unit*> units) : m_units(std::move(units)) {}
    vut::test_unit* next() const override { return m_next < m_units.size() ? m_units[m_next++] : nullptr; }
    // Mutable because next() is const, and public so that a test can read how many units were
    // handed out.
    mutable std::size_t m_next = 0;

private:
    std::vector<vut::test_unit*> m_units;
};

} // namespace

TEST(TestSuiteAddGenerator, AddsEveryUnitInOrderWithTheTimeOut)
{
    vut::test_case* a = make_case("a");
    vut::test_case* b = make_case("b");
    // Set on the unit before it is added through the generator, to show that passing only a
    // time-out leaves the expected failures alone and still counts them in the suite.
    b->p_expected_failures.set(1);
    vut::test_suite* ts = make_suite("s");

    list_generator gen({a, b});
    ts->add(gen, 5);

    EXPECT_EQ(ts->members(), (std::vector<vut::test_unit_id>{a->p_id, b->p_id}));
    EXPECT_EQ(a->p_timeout.get(), 5u);
    EXPECT_EQ(b->p_timeout.get(), 5u);
    EXPECT_EQ(b->p_expected_failures.get(), 1u);
    EXPECT_EQ(ts->p_expected_failures.get(), 1u);
    EXPECT_EQ(gen.m_next, 2u) << "next() is not called again after it returned null";
}

TEST(TestSuiteAddGenerator, AGeneratorThatEndsAtOnceAddsNothing)
{
    vut::test_suite* ts = make_suite("s");
    // The generator may be a temporary; it has to live only for the duration of the call.
    ts->add(list_generator({}));
    EXPECT_TRUE(ts->members().empty());
}

TEST(TraverseTestTree, WalksDepthFirstSuitesBeforeAndAfterTheirMembers)
{
    vut::test_suite* root = make_suite(
        "root", {make_case("a"), make_suite("ns", {make_case("b"), make_suite("empty")}), make_case("c")});
    EXPECT_EQ(walk(*root), (events{"start root", "visit a", "start ns", "visit b", "start empty",
                                   "finish empty", "finish ns", "visit c", "finish root"}));
}

TEST(TraverseTestTree, AnEmptySuiteIsStartedAndFinishedAtOnce)
{
    EXPECT_EQ(walk(*make_suite("empty")), (events{"start empty", "finish empty"}));
}

TEST(TraverseTestTree, ARefusedSuiteGetsNeitherMembersNorFinishAndTheWalkGoesOn)
{
    vut::test_suite* ns = make_suite("ns", {make_case("b")});
    vut::test_suite* root = make_suite("root", {make_case("a"), ns, make_case("c")});

    recording_visitor v;
    // The refusal can be set only once ns exists, since its identifier is given at construction.
    // "visit b" and "finish ns" are then absent, but the sibling c is still reached.
    v.refused = ns->p_id;
    vut::traverse_test_tree(*root, v);
    EXPECT_EQ(v.events, (events{"start root", "visit a", "start ns", "visit c", "finish root"}));
}

TEST(TraverseTestTree, AnAbortFinishesEveryEnclosingSuiteInnermostFirst)
{
    vut::test_case* b = make_case("b");
    vut::test_suite* root =
        make_suite("root", {make_case("a"), make_suite("ns", {b, make_case("c")}), make_case("d")});

    recording_visitor v;
    // The abort comes with two suites open, ns and root. Both are finished on the way out, c and d
    // are not visited, and the exception still reaches the caller.
    v.throw_at = b->p_id;
    v.thrower = [] { throw vut::test_aborted(); };
    EXPECT_THROW(vut::traverse_test_tree(*root, v), vut::test_aborted);
    EXPECT_EQ(v.events, (events{"start root", "visit a", "start ns", "visit b", "finish ns", "finish root"}));
}

TEST(TraverseTestTree, OtherExceptionsPassThroughWithoutFinishingSuites)
{
    vut::test_case* b = make_case("b");
    vut::test_suite* root = make_suite("root", {make_suite("ns", {b, make_case("c")})});

    recording_visitor v;
    v.throw_at = b->p_id;
    // Unlike test_aborted, this type leaves ns and root without a finish event, so a visitor
    // cannot count on test_suite_finish() to pair with every start when something else is thrown.
    v.thrower = [] { throw std::runtime_error("not an abort"); };
    EXPECT_THROW(vut::traverse_test_tree(*root, v), std::runtime_error);
    EXPECT_EQ(v.events, (events{"start root", "start ns", "visit b"}));
}

TEST(TraverseTestTree, ByIdentifierTakesTheKindFromTheIdentifier)
{
    vut::test_case* a = make_case("a");
    vut::test_suite* s = make_suite("s", {a});

    recording_visitor v;
    vut::traverse_test_tree(a->p_id, v);
    vut::traverse_test_tree(s->p_id, v);
    // The cast hides the static type, so the walk has to find out at run time that this unit is a
    // case.
    vut::traverse_test_tree(static_cast<vut::test_unit const&>(*a), v);
    EXPECT_EQ(v.events, (events{"visit a", "start s", "visit a", "finish s", "visit a"}));
}

TEST(TraverseTestTree, ByAnIdentifierTheRegistryDoesNotHoldFails)
{
    // One visitor serves both identifiers, so the last check covers both: the lookup must fail
    // before any callback is made.
    recording_visitor v;
    // No suite can have the suite limit as identifier, nor a case the case limit.
    for (vut::test_unit_id id : {vut::MAX_TEST_SUITE_ID, vut::MAX_TEST_CASE_ID}) {
        // Written out instead of using EXPECT_THROW because the message is compared too. An
        // exception of another type escapes the handler and fails the test.
        try {
            vut::traverse_test_tree(id, v);
            ADD_FAILURE() << "no exception for " << id;
        } catch (std::logic_error const& e) {
            EXPECT_STREQ(e.what(), "Invalid test unit identifier");
        }
    }
    EXPECT_TRUE(v.events.empty());
}

TEST(TestCaseCounter, CountsEveryCaseBeneathEnteringEverySuite)
{
    vut::test_case* a = make_case("a");
    vut::test_suite* root =
        make_suite("root", {a, make_suite("ns", {make_case("b"), make_suite("nns", {make_case("c")})}),
                            make_suite("empty")});

    // Suites do not count themselves: a, b and c give 3, and the empty suite adds nothing.
    // Starting at a single case gives 1, from a counter of its own.
    vut::test_case_counter whole, one;
    vut::traverse_test_tree(*root, whole);
    vut::traverse_test_tree(*a, one);
    EXPECT_EQ(whole.m_count, 3u);
    EXPECT_EQ(one.m_count, 1u);
}

namespace {

// Walks under a random seed; restores the default parameters afterwards.
class ShuffledTraversal : public ::testing::Test {
protected:
    // The parameters outlast a test, so without this reset later tests that expect the order of
    // adding could walk shuffled suites.
    void TearDown() override { set_runtime_params(); }

    // root holds six cases, so that a shuffle almost never keeps the order.
    static vut::test_suite* six_case_suite()
    {
        vut::test_suite* root = make_suite("root");
        for (char const* n : {"c0", "c1", "c2", "c3", "c4", "c5"})
            root->add(make_case(n));
        return root;
    }

    static std::vector<std::string> walk_seeded(vut::test_unit const& root, unsigned seed)
    {
        // Seeding must come directly before the walk, since every std::rand call in between would
        // move the state the shuffle is expected to draw from.
        std::srand(seed);
        return walk(root);
    }
};

} // namespace

TEST_F(ShuffledTraversal, SeedZeroKeepsTheOrderOfAdding)
{
    set_runtime_params({"--random=0"});
    vut::test_suite* root = six_case_suite();
    // Seeds the generator although no shuffle should happen, so the order must hold whatever the
    // random state is.
    std::srand(3);
    EXPECT_EQ(walk(*root), (events{"start root", "visit c0", "visit c1", "visit c2", "visit c3", "visit c4",
                                   "visit c5", "finish root"}));
}

TEST_F(ShuffledTraversal, TheSameRandomStateGivesTheSameOrderAndTheSuiteKeepsItsMembers)
{
    // Turns shuffling on; the orders compared below are varied through the std::srand seeds 2 to
    // 11, not through this value.
    set_runtime_params({"--random=5"});
    vut::test_suite* root = six_case_suite();
    std::vector<vut::test_unit_id> const members_before = root->members();

    bool some_seed_reorders = false;
    for (unsigned seed = 2; seed < 12; ++seed) {
        std::vector<std::string> const first = walk_seeded(*root, seed);
        EXPECT_EQ(walk_seeded(*root, seed), first) << "seed " << seed;

        std::vector<std::string> sorted = first;
        // The first and last events are left out of the sort, so a misplaced "start root" or
        // "finish root" still fails the comparison. Names with a single digit sort into the order
        // of adding.
        std::sort(sorted.begin() + 1, sorted.end() - 1);
        EXPECT_EQ(sorted, (events{"start root", "visit c0", "visit c1", "visit c2", "visit c3", "visit c4",
                                  "visit c5", "finish root"}))
            << "every member visited exactly once, the suite framing them";
        // Collected over all seeds because one shuffle may keep the order by chance, about once in
        // 720 for six members if all orders are equally likely.
        some_seed_reorders = some_seed_reorders || first != sorted;
    }
    EXPECT_TRUE(some_seed_reorders);
    // Shuffling may affect only the walk: the stored member list must be untouched, or later walks
    // would start from a changed order.
    EXPECT_EQ(root->members(), members_before);
}

TEST_F(ShuffledTraversal, EachSuiteIsShuffledWithinItself)
{
    set_runtime_params({"--random=5"});
    vut::test_suite* ns1 =
        make_suite("ns1", {make_case("a1"), make_case("a2"), make_case("a3"), make_case("a4")});
    vut::test_suite* ns2 =
        make_suite("ns2", {make_case("b1"), make_case("b2"), make_case("b3"), make_case("b4")});
    vut::test_suite* root = make_suite("root", {ns1, ns2});

    for (unsigned seed = 2; seed < 12; ++seed) {
        std::vector<std::string> ev = walk_seeded(*root, seed);
        // Two events for root, plus two suites with a start, a finish and four visits each: 2 + 2
        // * 6 = 14. The indexing below relies on this size, hence the assertion that stops the
        // test.
        ASSERT_EQ(ev.size(), 14u);
        EXPECT_EQ(ev.front(), "start root");
        EXPECT_EQ(ev.back(), "finish root");
        // Each nested suite frames exactly its own four members, whichever suite comes first.
        for (std::size_t at : {std::size_t(1), std::size_t(7)}) {
            // Drops the six characters of "start ". If a case stood here instead, "visit a1" would
            // leave "a1" and the next assertion would stop the test.
            std::string const suite = ev[at].substr(6);
            ASSERT_TRUE(suite == "ns1" || suite == "ns2") << ev[at];
            // A suite starting at 1 finishes at 6, and one starting at 7 finishes at 12, with its
            // four visits between.
            EXPECT_EQ(ev[at + 5], "finish " + suite);
            // The half-open range covers the four events after the start: 2 to 5 for the first
            // suite, 8 to 11 for the second. They are sorted because their order depends on the
            // seed.
            std::vector<std::string> members(ev.begin() + long(at) + 1, ev.begin() + long(at) + 5);
            std::sort(members.begin(), members.end());
            std::string const p = suite == "ns1" ? "visit a" : "visit b";
            EXPECT_EQ(members, (events{p + "1", p + "2", p + "3", p + "4"})) << "seed " << seed;
        }
    }
}

namespace {

// Log shared by the functions below, which have no other way to report that they ran. A test that
// runs them clears it first, or it would see entries of an earlier test.
std::vector<std::string> s_calls;

void free_test_function()
{
    s_calls.push_back("free");
}

void param_test_function(int v)
{
    s_calls.push_back("param " + std::to_string(v));
}

void string_param_test_function(std::string const& s)
{
    s_calls.push_back("string " + s);
}

// The counter belongs to the object, so the logged numbers tell whether two cases used one
// instance: a shared one gives 1 then 2, separate ones would give 1 twice.
struct class_under_test {
    void test_method() { s_calls.push_back("method " + std::to_string(++calls)); }
    int calls = 0;
};

} // namespace

TEST(TreeBuildingMacros, TestCaseIsNamedAfterTheFunction)
{
    s_calls.clear();
    vut::test_case* tc = VARNO_TEST_CASE(&free_test_function);
    EXPECT_EQ(tc->p_name.get(), "free_test_function");
    EXPECT_EQ(&vut::framework::get<vut::test_case>(tc->p_id), tc);
    // The first pair of parentheses fetches the stored function, the second calls it.
    tc->test_func()();
    EXPECT_EQ(s_calls, (events{"free"}));
}

TEST(TreeBuildingMacros, ClassTestCasesShareTheirInstance)
{
    s_calls.clear();
    std::shared_ptr<class_under_test> instance = std::make_shared<class_under_test>();
    vut::test_case* first = VARNO_CLASS_TEST_CASE(&class_under_test::test_method, instance);
    vut::test_case* second = VARNO_CLASS_TEST_CASE(&class_under_test::test_method, instance);
    EXPECT_EQ(first->p_name.get(), "class_under_test::test_method");

    // A weak pointer observes the object without owning it. Once the test's own pointer is reset,
    // only the cases can still be keeping the instance alive.
    std::weak_ptr<class_under_test> watch = instance;
    instance.reset();
    ASSERT_FALSE(watch.expired()) << "the cases keep the instance alive";

    first->test_func()();
    second->test_func()();
    EXPECT_EQ(s_calls, (events{"method 1", "method 2"}));
}

TEST(TreeBuildingMacros, ParamTestCaseMakesOneCasePerElementWithItsOwnCopy)
{
    s_calls.clear();
    int values[] = {3, 1, 4};
    vut::test_suite* ts = VARNO_TEST_SUITE("params");
    // The range is half-open, so values + 3 takes in all three elements. The 2 is the time-out,
    // which add() applies to every generated case.
    ts->add(VARNO_PARAM_TEST_CASE(&param_test_function, values, values + 3), 2);
    // Altered after the cases were made; the first one must still log 3, which shows that the
    // element was copied.
    values[0] = 99;

    ASSERT_EQ(ts->members().size(), 3u);
    for (vut::test_unit_id id : ts->members()) {
        vut::test_case const& tc = vut::framework::get<vut::test_case>(id);
        // The cases share the function's name without the parameter value, so they can be told
        // apart by identifier but not by name.
        EXPECT_EQ(tc.p_name.get(), "param_test_function");
        EXPECT_EQ(tc.p_timeout.get(), 2u);
        tc.test_func()();
    }
    EXPECT_EQ(s_calls, (events{"param 3", "param 1", "param 4"}));
}

TEST(TreeBuildingMacros, ParamTestCaseOverAnEmptyRangeAddsNothing)
{
    // An empty range is valid input and leaves the suite without members, not even a placeholder
    // case.
    std::vector<std::string> none;
    vut::test_suite* ts = VARNO_TEST_SUITE("params");
    ts->add(VARNO_PARAM_TEST_CASE(&string_param_test_function, none.begin(), none.end()));
    EXPECT_TRUE(ts->members().empty());
}

TEST(TreeBuildingMacros, ParamTestCaseWithAParameterPassedByReference)
{
    s_calls.clear();
    std::vector<std::string> words{"x", "y"};
    vut::test_suite* ts = VARNO_TEST_SUITE("words");
    ts->add(VARNO_PARAM_TEST_CASE(&string_param_test_function, words.begin(), words.end()));
    // Destroys the strings before any case runs. The function takes a reference, so each case must
    // hold a string of its own for that reference to bind to; a reference into the vector would
    // dangle.
    words.clear();
    for (vut::test_unit_id id : ts->members())
        vut::framework::get<vut::test_case>(id).test_func()();
    EXPECT_EQ(s_calls, (events{"string x", "string y"}));
}

namespace {

// An iterator whose value type only a specialisation of std::iterator_traits gives (no nested
// value_type), as a counting iterator often is.
struct counting_iterator {
    int n;
    // Returns by value, since there is no stored element to refer to; the traits below accordingly
    // give int as the reference type.
    int operator*() const { return n; }
    counting_iterator& operator++()
    {
        ++n;
        return *this;
    }
    bool operator==(counting_iterator other) const { return n == other.n; }
    bool operator!=(counting_iterator other) const { return n != other.n; }
};

} // namespace

// The primary template finds no nested types in counting_iterator and so would offer no
// value_type. The specialisation must stand ahead of the first use of these traits, which comes
// with the macro call in the next test.
template <> struct std::iterator_traits<counting_iterator> {
    using value_type = int;
    using difference_type = long;
    using reference = int;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;
};

TEST(TreeBuildingMacros, ParamTestCaseOverAnIteratorDescribedByItsTraits)
{
    s_calls.clear();
    vut::test_suite* ts = VARNO_TEST_SUITE("counted");
    // The end value is excluded, so 5 up to 7 gives two cases, with parameters 5 and 6.
    ts->add(VARNO_PARAM_TEST_CASE(&param_test_function, counting_iterator{5}, counting_iterator{7}));
    for (vut::test_unit_id id : ts->members())
        vut::framework::get<vut::test_case>(id).test_func()();
    EXPECT_EQ(s_calls, (events{"param 5", "param 6"}));
}

TEST(TreeBuildingMacros, TestSuiteMakesARegisteredSuite)
{
    // The suite is not added to any other, yet it can be found by identifier, so registration does
    // not depend on being part of a tree.
    vut::test_suite* ts = VARNO_TEST_SUITE("named");
    EXPECT_EQ(ts->p_name.get(), "named");
    EXPECT_EQ(&vut::framework::get<vut::test_suite>(ts->p_id), ts);
}
