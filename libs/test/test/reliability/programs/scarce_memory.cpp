// A test program whose every allocation through operator new can be made to fail: with
// SCARCE_MEMORY_FAIL_AT=N the Nth allocation after start-up throws std::bad_alloc (the nothrow
// forms return null). With SCARCE_MEMORY_COUNT_TO=FILE the number of allocations made is written
// there at exit, so that a sweep knows how far to go. Its cases fail in the ways a log must keep:
// a failed equality with a long value, a failed check with a message, an escaping exception.
#define VARNO_AUTO_TEST_MAIN "scarce_memory"
#include <varno/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

long s_fail_at = -1;
long s_count = 0;
// Made before the failures are armed: a body that throws it allocates nothing.
std::logic_error const& escaping()
{
    static std::logic_error const error("escaped");
    return error;
}

void write_count()
{
    if (char const* path = std::getenv("SCARCE_MEMORY_COUNT_TO")) {
        if (std::FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%ld\n", s_count);
            std::fclose(f);
        }
    }
}

struct armed {
    armed()
    {
        escaping();
        if (char const* text = std::getenv("SCARCE_MEMORY_FAIL_AT"))
            s_fail_at = std::strtol(text, nullptr, 10);
        std::atexit(&write_count);
    }
} s_armed;

void* allocate(std::size_t size, bool may_fail)
{
    if (may_fail && ++s_count == s_fail_at)
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* p = allocate(size, true))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return allocate(size, true);
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return allocate(size, true);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

VARNO_AUTO_TEST_SUITE(failures)

// The bodies allocate nothing themselves, so that every allocation swept is the framework's.
char s_long_text[3001];
struct long_text_filled {
    long_text_filled() { std::memset(s_long_text, 'v', 3000); }
} s_long_text_filled;

VARNO_AUTO_TEST_CASE(long_value)
{
    char const* const long_value = s_long_text;
    VARNO_CHECK_EQUAL(long_value, "short");
}

VARNO_AUTO_TEST_CASE(message)
{
    VARNO_CHECK_MESSAGE(1 + 1 == 3, "arithmetic is "
                                        << "broken");
}

VARNO_AUTO_TEST_CASE(exception)
{
    throw escaping();
}

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
