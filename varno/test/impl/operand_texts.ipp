// The collection of one check's operand texts: one string stream per thread, kept for the values
// of every failed check, and a stream of its own for a value whose << itself makes a failing check.
#ifndef VARNO_TEST_IMPL_OPERAND_TEXTS_IPP
#define VARNO_TEST_IMPL_OPERAND_TEXTS_IPP

#include <varno/test/detail/operand_texts.hpp>

#include <locale>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// Building a string stream costs more than formatting a few values into it, so one is kept.
struct shared_value_stream {
    shared_value_stream() { stream.imbue(std::locale::classic()); }

    std::ostringstream stream;
    bool taken = false;
};

shared_value_stream& s_value_stream()
{
    // One per thread: the threads of a test case compose the values of their failed checks at
    // the same time.
    static thread_local shared_value_stream the_stream;
    return the_stream;
}

} // namespace

operand_texts::operand_texts() : m_stream(nullptr), m_count(0), m_text_current(false)
{
    shared_value_stream& shared = s_value_stream();
    if (!shared.taken) {
        shared.taken = true;
        m_stream = &shared.stream;
        m_stream->str(std::string());
    } else {
        std::unique_ptr<std::ostringstream> own(new std::ostringstream);
        own->imbue(std::locale::classic());
        m_stream = m_own_stream = own.release();
    }
}

operand_texts::~operand_texts()
{
    if (!m_own_stream)
        s_value_stream().taken = false;
    delete m_own_stream;
}

std::ostream& operand_texts::next_value()
{
    // A value's own operator<< may have failed the stream; the next value starts clean.
    m_stream->clear();
    if (m_count > 0)
        m_stream->put('\0');
    if (m_count < max_operands)
        m_starts[m_count] = static_cast<std::size_t>(m_stream->tellp());
    ++m_count;
    m_text_current = false;
    reset_format(*m_stream);
    return *m_stream;
}

namespace {
char const s_value_lost[] = "[value not shown: writing it failed]";
}

void operand_texts::value_written()
{
    if (m_stream->bad() && m_count <= max_operands)
        m_cut_values |= 1UL << (m_count - 1);
}

char const* operand_texts::operator[](std::size_t i)
{
    if (!m_text_current) {
        // The copy may find no memory either; the check must still be reported, with marks.
        try {
            m_text = m_stream->str();
        } catch (std::bad_alloc const&) {
            m_cut_values = ~0UL;
        }
        m_text_current = true;
    }
    if (i < m_count && i < max_operands && (m_cut_values & (1UL << i)) != 0)
        return s_value_lost;
    if (i >= m_count || i >= max_operands || m_starts[i] > m_text.size())
        return "";
    return m_text.c_str() + m_starts[i];
}

unit_test::const_string operand_texts::text(std::size_t i)
{
    char const* const start = (*this)[i];
    if (start == s_value_lost)
        return unit_test::const_string(s_value_lost, sizeof s_value_lost - 1);
    std::size_t const end = i + 1 < m_count && i + 1 < max_operands ? m_starts[i + 1] - 1 : m_text.size();
    if (i >= m_count || i >= max_operands || m_starts[i] > end)
        return unit_test::const_string(start, std::size_t(0));
    return unit_test::const_string(start, end - m_starts[i]);
}

operand_texts& operand_texts::operator<<(operand_ref operand)
{
    operand.write(next_value(), operand.value);
    value_written();
    return *this;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
