// The framework's own state on its output streams for each write, and the record of the writes
// that failed.
#ifndef VARNO_TEST_IMPL_OUTPUT_STREAM_GUARD_IPP
#define VARNO_TEST_IMPL_OUTPUT_STREAM_GUARD_IPP

#include <varno/test/utils/output_stream_guard.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// The outputs whose writes failed, each once; a handful at most (the log, the report, files).
constexpr int FAILED_OUTPUTS_KEPT = 8;
void const* s_failed_outputs[FAILED_OUTPUTS_KEPT];
int s_failed_output_count = 0;
bool s_more_failed = false;

// What the message calls the outputs other than the standard streams, named when they are opened
// (so that noting a failure never allocates).
constexpr int NAMED_OUTPUTS_KEPT = 8;
struct named_output {
    void const* output;
    std::string description;
};
named_output s_named_outputs[NAMED_OUTPUTS_KEPT];
int s_named_output_count = 0;

bool has_failed(void const* output)
{
    for (int i = 0; i < s_failed_output_count; ++i)
        if (s_failed_outputs[i] == output)
            return true;
    return false;
}

char const* description_of(void const* output)
{
    if (output == &std::cout)
        return "the standard output";
    if (output == &std::cerr)
        return "the standard error stream";
    for (int i = 0; i < s_named_output_count; ++i)
        if (s_named_outputs[i].output == output)
            return s_named_outputs[i].description.c_str();
    return "an output stream";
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
    // A stream that has failed once is written no more: a file buffer whose write failed is in no
    // state to take further writes, and what follows would be lost anyway. The bad bit makes every
    // write of this guard's span a no-op.
    if (s_failed_output_count != 0 && has_failed(&m_os))
        m_os.clear(std::ios_base::badbit);
    else if (m_state != std::ios_base::goodbit)
        m_os.clear();
    if (!(m_os.getloc() == std::locale::classic()))
        m_programs_locale.emplace(m_os.imbue(std::locale::classic()));
}

output_stream_guard::~output_stream_guard()
{
    if (m_os.bad())
        note_output_failure(&m_os);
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

void name_output(void const* output, std::string description)
{
    for (int i = 0; i < s_named_output_count; ++i)
        if (s_named_outputs[i].output == output) {
            s_named_outputs[i].description = std::move(description);
            return;
        }
    if (s_named_output_count < NAMED_OUTPUTS_KEPT)
        s_named_outputs[s_named_output_count++] = named_output{output, std::move(description)};
}

void note_output_failure(void const* output)
{
    if (has_failed(output))
        return;
    if (s_failed_output_count < FAILED_OUTPUTS_KEPT)
        s_failed_outputs[s_failed_output_count++] = output;
    else
        s_more_failed = true;
}

bool output_failed(void const* output)
{
    return has_failed(output);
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
        note_output_failure(&std::cout);

    // Each said where it can still be read: a failure of the standard error stream on the
    // standard output, every other one on the standard error stream.
    for (int i = 0; i < s_failed_output_count; ++i)
        say_on(s_failed_outputs[i] == &std::cerr ? stdout : stderr, description_of(s_failed_outputs[i]));
    if (s_more_failed)
        say_on(stderr, "more outputs");
    return s_failed_output_count > 0;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
