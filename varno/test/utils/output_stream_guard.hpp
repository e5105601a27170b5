// The framework's own state on a stream it writes to, for the duration of one write: the classic
// locale, no exceptions, a cleared state; the stream's state as the program left it afterwards. A
// write that failed is remembered, so that the end of the run can say so, and the stream that
// failed is not written again.
#ifndef VARNO_TEST_UTILS_OUTPUT_STREAM_GUARD_HPP
#define VARNO_TEST_UTILS_OUTPUT_STREAM_GUARD_HPP

#include <varno/test/detail/config.hpp>

#include <ios>
#include <locale>
#include <optional>
#include <ostream>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

// A test body may set a stream's fail bit (the framework's output would vanish), turn on its
// exceptions (a failed write would throw out of the framework) or imbue a locale with digit
// grouping (line numbers and counts would read "12,345"). Converts to the stream, so that a
// temporary guard serves one call: `formatter.f(output_stream_guard(os), ...)`.
class VARNO_TEST_DECL output_stream_guard {
public:
    explicit output_stream_guard(std::ostream& os);
    ~output_stream_guard();

    output_stream_guard(output_stream_guard const&) = delete;
    output_stream_guard& operator=(output_stream_guard const&) = delete;

    operator std::ostream&() const { return m_os; }
    std::ostream& get() const { return m_os; }

private:
    std::ostream& m_os;
    std::ios_base::iostate m_state;
    std::ios_base::iostate m_exceptions;
    std::optional<std::locale> m_programs_locale;
};

// Names an output of the framework other than the standard streams (a stream or any other
// object that stands for it) for the message that says it could not be written, for example
// `the log file "run.log"`. Called when the output is opened.
VARNO_TEST_DECL void name_output(void const* output, std::string description);

// Notes that a write to an output failed; the guard does so for the streams it guards. A stream
// noted so is written no more through a guard.
VARNO_TEST_DECL void note_output_failure(void const* output);
VARNO_TEST_DECL bool output_failed(void const* output);

// Says on the other standard stream that a stream of the framework could not be written, once per
// stream; returns whether any write of the run failed. Called at the end of the run.
VARNO_TEST_DECL bool report_output_failures();

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
