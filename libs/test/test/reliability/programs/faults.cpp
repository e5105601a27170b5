// Test bodies that crash in every way the execution monitor catches: signals from memory faults,
// arithmetic, traps and aborts, std::terminate, and unbounded recursion. Each suite ends with a
// case that shows whether the run went on. The end-to-end cases pick suites with --run_test.
// std::terminate leaves the C++ runtime in a state later cases cannot trust, so it ends the run
// like a memory fault, while a plain abort() does not.
#undef NDEBUG // the failed assert must stay in every build type
#define VARNO_AUTO_TEST_MAIN "faults"
#include <varno/test/unit_test.hpp>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Read through volatile objects, so that no optimiser can prove the faults away.
int volatile s_zero = 0;
int volatile s_seven = 7;
int* volatile s_null = nullptr;
bool volatile s_deeper = true;

// Each frame keeps a buffer alive across the call, so the recursion can be neither turned into
// a loop nor given a bounded stack.
int recurse(int depth)
{
    char volatile frame[256];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (!s_deeper)
        return 0;
    return recurse(depth + 1) + frame[(depth + 1) % sizeof frame];
}

void throws() noexcept(false)
{
    throw 42;
}

void throws_through_noexcept() noexcept
{
    throws();
}

void throws_logic_error() noexcept(false)
{
    throw std::logic_error("no way out");
}

void throws_logic_error_through_noexcept() noexcept
{
    throws_logic_error();
}

// Its destructor throws while the exception that unwinds it is in flight.
struct throws_while_unwinding {
    ~throws_while_unwinding() noexcept(false) { throw std::runtime_error("from a destructor"); }
};

} // namespace

// A free function outside any namespace, so that both compilers name it alike in the message.
void assert_fails(int value)
{
    assert(value == 0);
}

VARNO_AUTO_TEST_SUITE(non_critical)

VARNO_AUTO_TEST_CASE(integer_division_by_zero)
{
    VARNO_CHECKPOINT("dividing by zero");
    int volatile quotient = s_seven / s_zero;
    (void)quotient;
}

VARNO_AUTO_TEST_CASE(trap)
{
    std::raise(SIGTRAP);
}

VARNO_AUTO_TEST_CASE(abort_called)
{
    std::abort();
}

VARNO_AUTO_TEST_CASE(failed_assert)
{
    assert_fails(1);
}

VARNO_AUTO_TEST_CASE(run_goes_on)
{
    VARNO_CHECK(s_zero == 0);
}

VARNO_AUTO_TEST_SUITE_END()

// Every memory fault ends the run: each is run alone, with the case after it.
VARNO_AUTO_TEST_SUITE(critical)

VARNO_AUTO_TEST_CASE(null_write)
{
    VARNO_CHECKPOINT("writing through a null pointer");
    *s_null = 1;
}

VARNO_AUTO_TEST_CASE(raise_sigsegv)
{
    std::raise(SIGSEGV);
}

// A real bus error: a shared mapping of an empty file has no page behind it.
VARNO_AUTO_TEST_CASE(bus_error)
{
    FILE* file = std::tmpfile();
    VARNO_REQUIRE(file != nullptr);
    long const page = sysconf(_SC_PAGESIZE);
    void* mapped =
        mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), 0);
    VARNO_REQUIRE(mapped != MAP_FAILED);
    *static_cast<char volatile*>(mapped) = 1;
}

VARNO_AUTO_TEST_CASE(unbounded_recursion)
{
    VARNO_CHECK(recurse(0) == 0);
}

VARNO_AUTO_TEST_CASE(throw_out_of_noexcept)
{
    throws_through_noexcept();
}

VARNO_AUTO_TEST_CASE(std_exception_out_of_noexcept)
{
    throws_logic_error_through_noexcept();
}

VARNO_AUTO_TEST_CASE(throw_while_unwinding)
{
    throws_while_unwinding guard;
    throw std::runtime_error("unwinding");
}

VARNO_AUTO_TEST_CASE(terminate_called)
{
    std::terminate();
}

VARNO_AUTO_TEST_CASE(never_reached)
{
    VARNO_CHECK(false);
}

VARNO_AUTO_TEST_SUITE_END()
