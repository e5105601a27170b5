// A snapshot of a stream's format flags, precision and field width, written back on request and
// when the snapshot goes away.
#ifndef VARNO_TEST_UTILS_IOS_STATE_SAVER_HPP
#define VARNO_TEST_UTILS_IOS_STATE_SAVER_HPP

#include <varno/test/detail/config.hpp>

#include <ios>

namespace varno {
namespace unit_test {

// Lets a component that writes to a user's stream start each output from the state the stream had
// when it was handed over, whatever the tests did to it since, and leave it as found at the end.
class VARNO_TEST_DECL ios_state_saver {
public:
    explicit ios_state_saver(std::ios_base& stream)
        : m_stream(stream), m_flags(stream.flags()), m_precision(stream.precision()), m_width(stream.width())
    {
    }
    ~ios_state_saver() { restore(); }

    ios_state_saver(ios_state_saver const&) = delete;
    ios_state_saver& operator=(ios_state_saver const&) = delete;

    void restore()
    {
        m_stream.flags(m_flags);
        m_stream.precision(m_precision);
        m_stream.width(m_width);
    }

private:
    std::ios_base& m_stream;
    std::ios_base::fmtflags const m_flags;
    std::streamsize const m_precision;
    std::streamsize const m_width;
};

} // namespace unit_test
} // namespace varno

#endif
