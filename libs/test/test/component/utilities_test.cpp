// Component tests of the small helper templates: properties, callbacks, the wrapping string
// stream, custom manipulators, the iteration macro, singletons and the stopwatch.
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/callback.hpp>
#include <varno/test/utils/class_properties.hpp>
#include <varno/test/utils/custom_manip.hpp>
#include <varno/test/utils/foreach.hpp>
#include <varno/test/utils/trivial_singleton.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>
#include <varno/timer.hpp>

#include <gtest/gtest.h>

#include <iomanip>
#include <list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace varno::unit_test;

// ---------------------------------------------------------------------------------------------
// Properties

// An owner in the shape the library uses: a nested struct names the one class allowed to write.
class owner {
public:
    explicit owner(int v) : p_count(v) {}

    // Friendship gives owner the access that count_property itself has to the inherited value, but
    // only through a count_property object. That is why p_count has this nested type and not plain
    // readonly_property<int>.
    struct count_property : readonly_property<int> {
        explicit count_property(int v) : readonly_property<int>(v) {}
        friend class owner;
    };
    count_property p_count;
    readonly_property<std::string> p_label{"label"};
    readwrite_property<std::string> p_name;

    void bump() { p_count.value += 1; }
};

// Fallback, chosen when the assignment does not compile. The defaulted third parameter is void so
// that the specialization below matches and wins whenever its void_t is well-formed.
template <typename P, typename V, typename = void> struct is_assignable_from_outside : std::false_type {
};
// The assignment is tested on an lvalue P from a const V, in an unevaluated operand. Ill-formed
// code only removes this specialization, so the answer is false instead of a compile error.
template <typename P, typename V>
struct is_assignable_from_outside<P, V, std::void_t<decltype(std::declval<P&>() = std::declval<V const&>())>>
    : std::true_type {
};

template <typename P, typename = void> struct value_is_reachable_from_outside : std::false_type {
};
// Access is checked during substitution, at namespace scope and so without owner's friendship. An
// inaccessible value therefore selects the false fallback; bump() shows that the member does
// exist.
template <typename P>
struct value_is_reachable_from_outside<P, std::void_t<decltype(std::declval<P&>().value)>> : std::true_type {
};

// Outsiders can neither assign a value, nor a whole other property, nor reach the stored value.
static_assert(!is_assignable_from_outside<readonly_property<int>, int>::value, "p = v must be ill-formed");
// Assigning a whole property would be a way round the named writer, so copy assignment has to be
// unavailable too.
static_assert(!is_assignable_from_outside<readonly_property<int>, readonly_property<int>>::value,
              "p = other must be ill-formed");
// The derived type must not regain assignment through members the compiler generates for it.
static_assert(!is_assignable_from_outside<owner::count_property, int>::value, "p = v must be ill-formed");
static_assert(!value_is_reachable_from_outside<owner::count_property>::value, "p.value must be inaccessible");
static_assert(!value_is_reachable_from_outside<readonly_property<int>>::value,
              "p.value must be inaccessible");
// Copy construction has to survive the ban on assignment, because copying an owner, as the test
// below does, copies its properties.
static_assert(std::is_copy_constructible<readonly_property<int>>::value, "read-only values are copyable");
// A read-write property takes its value type directly.
static_assert(is_assignable_from_outside<readwrite_property<int>, int>::value,
              "read-write properties assign");

TEST(Properties, ReadOnlyPropertyIsReadableAndWrittenByItsNamedWriterOnly)
{
    owner o(41);
    EXPECT_EQ(41, o.p_count.get());
    o.bump();
    // Reads through the implicit conversion instead of get(). The constructor stored 41 and bump()
    // added 1.
    int const& read = o.p_count;
    EXPECT_EQ(42, read);
    EXPECT_TRUE(o.p_count == 42);
    EXPECT_TRUE(42 == o.p_count);
    EXPECT_TRUE(o.p_count != 41);
    EXPECT_EQ(o.p_count.get(), *&o.p_count);
    EXPECT_EQ(5u, o.p_label->size());
    EXPECT_TRUE(o.p_label == "label"); // compares with anything convertible to the value type

    // The copy starts with 42 in storage of its own. Bumping it gives 43 there while o stays at
    // 42, so the two then compare unequal.
    owner copy(o);
    EXPECT_TRUE(copy.p_count == o.p_count);
    copy.bump();
    EXPECT_TRUE(copy.p_count != o.p_count);
}

TEST(Properties, ReadWritePropertyIsChangedBySetArrowAndAssignment)
{
    readwrite_property<std::string> name;
    EXPECT_TRUE(name.get().empty()); // value-initialised
    name.set("abc");
    EXPECT_EQ("abc", name.get());
    // The arrow on a non-const property gives mutable access, so append() changes the stored
    // string in place, from abc to abcd.
    name->append("d");
    EXPECT_TRUE(name == "abcd");
    name = std::string("xy");
    EXPECT_TRUE(name == std::string("xy"));
    // Through a const reference the arrow must still compile for reading.
    readwrite_property<std::string> const& view = name;
    EXPECT_EQ(2u, view->size());

    readwrite_property<bool> flag(true);
    EXPECT_FALSE(!flag);
    flag.set(false);
    EXPECT_TRUE(!flag);

    // Without value-initialisation an unsigned would hold an indeterminate value here, and reading
    // it would be undefined.
    readwrite_property<unsigned> zero;
    EXPECT_EQ(0u, zero.get());
}

TEST(Properties, WriteToAStreamAsTheirValue)
{
    readwrite_property<int> n(7);
    readonly_property<std::string> s(std::string("seven"));
    std::ostringstream os;
    // A width applies to the next formatted output only. The 7 is padded to three characters,
    // which fails if the property's inserter writes anything else first; the space and the string
    // then come out unpadded.
    os << std::setw(3) << n << ' ' << s;
    EXPECT_EQ("  7 seven", os.str());
}

// ---------------------------------------------------------------------------------------------
// Callbacks

// Counts its live copies, so that the tests see when the shared function object dies.
struct counted_function {
    explicit counted_function(int* live, int* calls) : m_live(live), m_calls(calls) { ++*m_live; }
    // Declaring the copy constructor suppresses the implicit move, so a moved object is counted as
    // a further copy and the destructor's decrement always has its matching increment.
    counted_function(counted_function const& o) : m_live(o.m_live), m_calls(o.m_calls) { ++*m_live; }
    ~counted_function() { --*m_live; }
    int operator()() const { return ++*m_calls; }

    // Both counters are borrowed. They must outlive every copy of the function object, so the test
    // declares them before its holders.
    int* m_live;
    int* m_calls;
};

TEST(Callback, CopiesShareOneFunctionObjectThatDiesWithTheLastHolder)
{
    int live = 0, calls = 0;
    {
        // Declared in the outer scope so that it outlives the holders made in the inner one.
        callback0<int> second;
        EXPECT_TRUE(!second);
        {
            callback0<int> first{counted_function(&live, &calls)};
            EXPECT_EQ(1, live); // the temporary is gone, the holder keeps one copy
            EXPECT_FALSE(!first);
            callback0<int> const copy(first);
            // Neither the copy construction nor this assignment copies the function object, so
            // live stays at 1. Calls through different holders then advance one count: 1, 2 and,
            // after the inner scope, 3.
            second = copy;
            EXPECT_EQ(1, live);
            EXPECT_EQ(1, first());
            EXPECT_EQ(2, copy());
        }
        EXPECT_EQ(1, live); // the first holder is destroyed, the copy remains callable
        EXPECT_EQ(3, second());
    }
    EXPECT_EQ(0, live);
}

// A plain function cannot capture anything, so its calls are counted at namespace scope.
int s_free_function_calls = 0;
void free_function()
{
    ++s_free_function_calls;
}

TEST(Callback, HoldsFunctionsReturningNothing)
{
    callback0<> body(&free_function);
    body();
    body();
    EXPECT_EQ(2, s_free_function_calls);

    int seen = 0;
    callback0<> lambda([&seen] { seen = 5; });
    lambda();
    EXPECT_EQ(5, seen);
    // The call inside decltype is not evaluated; only its type is checked.
    static_assert(std::is_same<decltype(lambda()), ut_detail::unused>::value, "void functions yield unused");
}

// ---------------------------------------------------------------------------------------------
// Wrapping string stream

TEST(WrapStringstream, ChainsKeepTheWrapperAndStrReflectsEverythingWritten)
{
    varno::wrap_stringstream ws;
    // The operand is unevaluated, so ws is still empty afterwards. A chain that decayed to
    // std::ostream& would have no str() to call at its end, which the temporary below relies on.
    static_assert(std::is_same<decltype(ws << 1 << "a"), varno::wrap_stringstream&>::value,
                  "a chain keeps the wrapper's type");
    ws << "value " << 12 << ' ' << std::hex << 255;
    std::string const& first = ws.str();
    EXPECT_EQ("value 12 ff", first);
    // The hex flag stays set on the stream until std::dec clears it. Reading str() does not empty
    // the stream, so this text is appended to the earlier text.
    ws << std::dec << " and " << const_string("more").size() << std::endl;
    EXPECT_EQ("value 12 ff and 4\n", ws.str());
    // As the address is unchanged, first now shows the longer text too. A caller who needs the
    // earlier text must copy it before writing on.
    EXPECT_EQ(&first, &ws.str()); // str() refills the same buffer
    EXPECT_EQ("value 12 ff and 4\n", ws.stream().str());

    // A temporary starts a chain through ref().
    EXPECT_EQ("x=3", (varno::wrap_stringstream().ref() << "x=" << 3).str());

    varno::wrap_stringstream outer;
    varno::wrap_stringstream inner;
    inner << "in";
    outer << '[' << inner << ']';
    EXPECT_EQ("[in]", outer.str());
}

// ---------------------------------------------------------------------------------------------
// Custom manipulators

struct brackets_t {};
using brackets = custom_manip<brackets_t>;

// T is deduced from whatever value follows the manipulator. Returning the plain stream and not the
// printer limits the effect to that one value.
template <typename T> std::ostream& operator<<(custom_printer<brackets> const& p, T const& value)
{
    return *p << '[' << value << ']';
}

TEST(CustomManip, HandsTheNextValueToThePrinterThenTheStreamIsPlainAgain)
{
    std::ostringstream os;
    os << "a" << brackets() << 42 << " b " << brackets() << "c" << 7;
    EXPECT_EQ("a[42] b [c]7", os.str());

    std::ostringstream target;
    // Inserting the manipulator yields a printer tied to the stream, and dereferencing it must
    // give back that very stream, not a copy.
    custom_printer<brackets> const printer = target << brackets();
    EXPECT_EQ(&target, &*printer);
}

// ---------------------------------------------------------------------------------------------
// Iteration helpers

TEST(Foreach, VisitsEveryElementOfMutableAndConstCollections)
{
    std::vector<int> numbers{1, 2, 3};
    // The reference type makes the body change the elements themselves; with plain int it would
    // change copies.
    VARNO_TEST_FOREACH(int&, n, numbers)
    n *= 10;
    EXPECT_EQ((std::vector<int>{10, 20, 30}), numbers);

    std::list<std::string> const words{"a", "bc", "def"};
    std::string joined;
    VARNO_TEST_FOREACH(std::string const&, w, words)
    joined += w;
    EXPECT_EQ("abcdef", joined);

    // The entries are given out of order on purpose: a map iterates by key, so 1 comes before 2
    // and the result is ab.
    std::map<int, char> const letters{{2, 'b'}, {1, 'a'}};
    using entry = std::map<int, char>::value_type; // a type with a comma cannot be a macro argument
    std::string in_order;
    VARNO_TEST_FOREACH(entry const&, e, letters)
    in_order += e.second;
    EXPECT_EQ("ab", in_order);

    const_string const text("xyz");
    std::string copied;
    VARNO_TEST_FOREACH(char, c, text)
    copied += c;
    EXPECT_EQ("xyz", copied);

    std::vector<int> const none;
    int visits = 0;
    // Adding n + 1 makes even a visit with a zero element show up in the sum.
    VARNO_TEST_FOREACH(int, n, none)
    visits += n + 1;
    EXPECT_EQ(0, visits);
}

TEST(Foreach, BreakEndsTheIterationAndContinueMovesOn)
{
    std::vector<int> const numbers{1, 2, 3, 4, 5};
    std::vector<int> seen;
    // 1 is stored, 2 is skipped, 3 is stored and 4 ends the loop, so 5 is never reached.
    VARNO_TEST_FOREACH(int, n, numbers)
    {
        if (n == 2)
            continue;
        if (n == 4)
            break;
        seen.push_back(n);
    }
    EXPECT_EQ((std::vector<int>{1, 3}), seen);

    // Nested iterations keep their own state.
    std::string pairs;
    VARNO_TEST_FOREACH(int, a, numbers)
    {
        if (a > 2)
            break;
        // This break leaves only the inner iteration. For a = 1 it yields 11 and 12, then the
        // outer one moves on to a = 2 over the same vector.
        VARNO_TEST_FOREACH(int, b, numbers)
        {
            if (b > 2)
                break;
            pairs += char('0' + a);
            pairs += char('0' + b);
            pairs += ' ';
        }
    }
    EXPECT_EQ("11 12 21 22 ", pairs);
}

// ---------------------------------------------------------------------------------------------
// Singletons

class lazy_service_t : public singleton<lazy_service_t> {
public:
    static int s_constructions;
    int m_value = 0;

private:
    // The constructor is private, so the base needs friendship to create the instance.
    friend class singleton<lazy_service_t>;
    lazy_service_t() { ++s_constructions; }
};
int lazy_service_t::s_constructions = 0;

} // namespace

VARNO_TEST_SINGLETON_DECLARE(lazy_service_t);
VARNO_TEST_SINGLETON_INSTANCE(lazy_service_t)

namespace {

TEST(Singleton, CreatesOneInstanceOnFirstUse)
{
    // Holds only while nothing in the process has called instance() yet, since the count is never
    // reset.
    EXPECT_EQ(0, lazy_service_t::s_constructions);
    lazy_service_t& first = lazy_service_t::instance();
    first.m_value = 9;
    EXPECT_EQ(&first, &lazy_service_t::instance());
    EXPECT_EQ(9, lazy_service_t::instance().m_value);
    EXPECT_EQ(1, lazy_service_t::s_constructions);
    static_assert(!std::is_copy_constructible<lazy_service_t>::value, "singletons are not copyable");
}

// ---------------------------------------------------------------------------------------------
// Stopwatch

TEST(Timer, MeasuresNonNegativeProcessorTime)
{
    varno::timer const t;
    EXPECT_GE(t.elapsed(), 0.0);
    double const earlier = t.elapsed();
    // Volatile accesses may not be optimised away, so the loop really uses processor time.
    volatile unsigned long sink = 0;
    for (unsigned long i = 0; i < 1000000; ++i)
        sink = sink + i;
    // Equality is allowed because the clock may be too coarse to advance during the loop.
    EXPECT_GE(t.elapsed(), earlier); // processor time never runs backwards
}

} // namespace
