// The framework's own state on its output streams for each write, and the record of the writes
// that failed.
#ifndef VARNO_TEST_IMPL_OUTPUT_STREAM_GUARD_IPP
#define VARNO_TEST_IMPL_OUTPUT_STREAM_GUARD_IPP

#include <varno/test/utils/output_stream_guard.hpp>

#include <cstdio>
#include <iostream>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// The streams whose writes failed, each once; a handful at most (the log, the report, files).
constexpr int FAILED_STREAMS_KEPT = 8;
std::ostream* s_failed_streams[FAILED_STREAMS_KEPT];
int s_failed_stream_count = 0;
bool s_more_failed = false;

void note_failure(std::ostream& os)
{
    for (int i = 0; i < s_failed_stream_count; ++i)
        if (s_failed_streams[i] == &os)
            return;
    if (s_failed_stream_count < FAILED_STREAMS_KEPT)
        s_failed_streams[s_failed_stream_count++] = &os;
    else
        s_more_failed = true;
}

// Written with the C library, which needs no state of the stream that failed.
void say_on(std::FILE* other, char const* what)
{
    std::fprintf(other,
                 "Varno.Test output error: %s could not be written; what was written there is incomplete\n",
                 what);
    std::fflush(other);
}

} // namespace

output_stream_guard::output_stream_guard(std::ostream& os)
    : m_os(os), m_state(os.rdstate()), m_exceptions(os.exceptions())
{
    if (m_exceptions != std::ios_base::goodbit)
        m_os.exceptions(std::ios_base::goodbit);
    if (m_state != std::ios_base::goodbit)
        m_os.clear();
    if (!(m_os.getloc() == std::locale::classic()))
        m_programs_locale.emplace(m_os.imbue(std::locale::classic()));
}

output_stream_guard::~output_stream_guard()
{
    if (m_os.bad())
        note_failure(m_os);
    if (m_programs_locale)
        m_os.imbue(*m_programs_locale);
    m_os.clear(m_state);
    if (m_exceptions != std::ios_base::goodbit) {
        // Throws at once if the program's own state is one it asked to be told of; it has been.
        try {
            m_os.exceptions(m_exceptions);
        } catch (std::ios_base::failure const&) {
        }
    }
}

bool report_output_failures()
{
    // What is still buffered is written now, so that its failure counts too.
    for (std::ostream* os :
         {static_cast<std::ostream*>(&std::cout), static_cast<std::ostream*>(&std::cerr)}) {
        output_stream_guard const guard(*os);
        os->flush();
    }
    if (std::fflush(stdout) != 0)
        note_failure(std::cout);

    for (int i = 0; i < s_failed_stream_count; ++i) {
        if (s_failed_streams[i] == &std::cout)
            say_on(stderr, "the standard output");
        else if (s_failed_streams[i] == &std::cerr)
            say_on(stdout, "the standard error stream");
        else
            say_on(stderr, "an output stream");
    }
    if (s_more_failed)
        say_on(stderr, "more output streams");
    return s_failed_stream_count > 0;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
