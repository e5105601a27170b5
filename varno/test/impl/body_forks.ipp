// The children that test bodies fork: marked at the fork, ended when they come back from the body.
#ifndef VARNO_TEST_IMPL_BODY_FORKS_IPP
#define VARNO_TEST_IMPL_BODY_FORKS_IPP

#include <varno/test/detail/body_forks.hpp>

#include <cstdio>
#include <iostream>

#include <pthread.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// The runs of bodies alive now: written by the thread that runs the case, read by the fork
// handler on whichever thread forks (a thread the body started may), hence the atomic built-ins.
unsigned s_body_runs = 0;

// Set in a process that was forked while a body ran.
bool s_body_child = false;

bool body_running()
{
    return __atomic_load_n(&s_body_runs, __ATOMIC_RELAXED) != 0;
}

void flush_standard_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
}

// What the standard streams hold goes out once, from the parent, so that the child's copies of
// their buffers hold only what the child writes: a log that is not written out entry by entry
// (the XML log) would otherwise be written twice, once by the child as it ends.
void write_out_before_body_fork()
{
    if (body_running())
        flush_standard_streams();
}

void mark_body_child()
{
    if (body_running())
        s_body_child = true;
}

[[noreturn]] void end_body_child()
{
    flush_standard_streams();
    ::_exit(0);
}

} // namespace

void body_forks::watch()
{
    static bool const registered = ::pthread_atfork(&write_out_before_body_fork, nullptr, &mark_body_child) == 0;
    (void)registered;
}

void body_forks::end_if_body_child()
{
    if (s_body_child)
        end_body_child();
}

body_run_scope::body_run_scope() noexcept
{
    __atomic_store_n(&s_body_runs, __atomic_load_n(&s_body_runs, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
}

body_run_scope::~body_run_scope()
{
    __atomic_store_n(&s_body_runs, __atomic_load_n(&s_body_runs, __ATOMIC_RELAXED) - 1, __ATOMIC_RELAXED);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
