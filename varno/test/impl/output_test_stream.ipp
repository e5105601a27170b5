// The output test stream: checks of the text written to it, and the pattern file that
// match_pattern compares with or records into.
#ifndef VARNO_TEST_IMPL_OUTPUT_TEST_STREAM_IPP
#define VARNO_TEST_IMPL_OUTPUT_TEST_STREAM_IPP

#include <varno/test/output_test_stream.hpp>

#include <varno/test/assertion_macros.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace varno {
namespace test_tools {

struct output_test_stream::Impl {
    std::fstream m_pattern;
    bool m_match_or_save;
    std::string m_synced_string;

    // The next character of the pattern file, skipping carriage returns so that a file with
    // CR LF line ends matches output with LF line ends.
    char get_char()
    {
        char res = '\0';
        do {
            m_pattern.get(res);
        } while (res == '\r' && !m_pattern.fail() && !m_pattern.eof());
        return res;
    }

    bool pattern_readable() const { return !m_pattern.fail() && !m_pattern.eof(); }

    void check_and_fill(predicate_result& res)
    {
        if (!res.p_predicate_value)
            res.message() << "Output content: \"" << m_synced_string << '\"';
    }
};

output_test_stream::output_test_stream(const_string pattern_file_name, bool match_or_save)
    : m_pimpl(new Impl)
{
    // The destructor owns the state once the constructor has finished; until then, this does.
    std::unique_ptr<Impl> owner(m_pimpl);
    if (!pattern_file_name.is_empty()) {
        // A copy: the view need not be null-terminated.
        std::string const name(pattern_file_name.begin(), pattern_file_name.size());
        m_pimpl->m_pattern.open(name.c_str(), match_or_save ? std::ios_base::in : std::ios_base::out);
        // A directory opens for reading but yields no characters: it is no pattern file.
        struct stat status;
        if (m_pimpl->m_pattern.is_open() && ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            m_pimpl->m_pattern.close();
        VARNO_WARN_MESSAGE(m_pimpl->m_pattern.is_open(), "Couldn't open pattern file "
                                                             << pattern_file_name << " for "
                                                             << (match_or_save ? "reading" : "writing"));
    }
    m_pimpl->m_match_or_save = match_or_save;
    owner.release();
}

output_test_stream::~output_test_stream()
{
    delete m_pimpl;
}

predicate_result output_test_stream::is_empty(bool flush_stream)
{
    sync();
    predicate_result res(m_pimpl->m_synced_string.empty());
    m_pimpl->check_and_fill(res);
    if (flush_stream)
        flush();
    return res;
}

predicate_result output_test_stream::check_length(std::size_t length_, bool flush_stream)
{
    sync();
    predicate_result res(m_pimpl->m_synced_string.length() == length_);
    m_pimpl->check_and_fill(res);
    if (flush_stream)
        flush();
    return res;
}

predicate_result output_test_stream::is_equal(const_string arg, bool flush_stream)
{
    sync();
    predicate_result res(const_string(m_pimpl->m_synced_string) == arg);
    m_pimpl->check_and_fill(res);
    if (flush_stream)
        flush();
    return res;
}

predicate_result output_test_stream::match_pattern(bool flush_stream)
{
    sync();
    predicate_result result(true);
    std::string const& text = m_pimpl->m_synced_string;

    if (!m_pimpl->m_pattern.is_open()) {
        result = false;
        result.message() << "I/O failure";
    } else if (m_pimpl->m_match_or_save) {
        for (std::size_t i = 0; i < text.length(); ++i) {
            char const c = m_pimpl->get_char();
            bool const read = m_pimpl->pattern_readable();
            result = read && text[i] == c;
            if (result.p_predicate_value)
                continue;

            std::size_t const suffix_size = std::min<std::size_t>(text.length() - i, 5);
            wrap_stringstream& msg = result.message();
            msg << "Mismatch at position " << i << '\n'
                << "..." << text.substr(i, suffix_size) << "..." << '\n'
                << "...";
            if (read)
                msg << c;
            for (std::size_t j = 1; j < suffix_size; ++j) {
                char const next = m_pimpl->get_char();
                if (!m_pimpl->pattern_readable())
                    break;
                msg << next;
            }
            msg << "...";
            // Positions the file where this output's stretch would have ended.
            m_pimpl->m_pattern.ignore(static_cast<std::streamsize>(text.length() - i - suffix_size));
            break;
        }
    } else {
        m_pimpl->m_pattern.write(text.data(), static_cast<std::streamsize>(text.length()));
        m_pimpl->m_pattern.flush();
    }

    if (flush_stream)
        flush();
    return result;
}

void output_test_stream::flush()
{
    m_pimpl->m_synced_string.erase();
    str(std::string());
}

std::size_t output_test_stream::length()
{
    sync();
    return m_pimpl->m_synced_string.length();
}

void output_test_stream::sync()
{
    m_pimpl->m_synced_string = str();
}

} // namespace test_tools
} // namespace varno

#endif
