// The formatted values of one check's operands, collected for its log entry by the library's
// reports (and by a matcher's description); a test file does not need it to make a check.
#ifndef VARNO_TEST_DETAIL_OPERAND_TEXTS_HPP
#define VARNO_TEST_DETAIL_OPERAND_TEXTS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <iosfwd>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The formatted values of one check's operands. Each value is written from the stream's
// default format state, so that a form which switches the stream to hexadecimal does not change
// how the next value looks, and in the classic locale, so that the log does not depend on the
// program's. The library keeps one stream for this, built once; a value whose << itself makes a
// failing check (and so needs operand texts while the stream is taken) gets a stream of its own.
class VARNO_TEST_DECL operand_texts {
public:
    static std::size_t const max_operands = 16;

    operand_texts();
    ~operand_texts();
    operand_texts(operand_texts const&) = delete;
    operand_texts& operator=(operand_texts const&) = delete;

    template <typename T> operand_texts& operator<<(T const& t)
    {
        print_operand(next_value(), t);
        value_written();
        return *this;
    }
    operand_texts& operator<<(operand_ref operand);

    // The i-th value, null-terminated; valid while this object lives and no value is added.
    char const* operator[](std::size_t i);
    // The same value with its length, so that a NUL that a value's << wrote stays part of it.
    unit_test::const_string text(std::size_t i);

private:
    std::ostream& next_value();
    // A value the stream could not hold (out of memory) is shown as a mark instead of cut short.
    void value_written();

    std::ostringstream* m_stream;
    std::ostringstream* m_own_stream = nullptr; // owned; null while the thread's stream is used
    std::string m_text;
    std::size_t m_starts[max_operands];
    std::size_t m_count;
    bool m_text_current;
    unsigned long m_cut_values = 0;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
