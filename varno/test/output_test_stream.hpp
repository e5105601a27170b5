// The output test stream: a string stream handed to the code under test in place of a real
// stream, whose text is then checked against expectations or the next stretch of a pattern file.
#ifndef VARNO_TEST_OUTPUT_TEST_STREAM_HPP
#define VARNO_TEST_OUTPUT_TEST_STREAM_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/predicate_result.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <sstream>

namespace varno {
namespace test_tools {

class VARNO_TEST_DECL output_test_stream : public std::ostringstream {
public:
    // With a pattern file name, the file is opened for reading when `match_or_save` is true
    // (match_pattern compares with it) and for writing when it is false (match_pattern records
    // into it); a test passes !runtime_config::save_pattern() so that --save_pattern=yes records.
    explicit output_test_stream(const_string pattern_file_name = const_string(), bool match_or_save = true);
    ~output_test_stream() override;

    output_test_stream(output_test_stream const&) = delete;
    output_test_stream& operator=(output_test_stream const&) = delete;

    // Each check looks at the text written since the last flush and, when `flush_stream` is
    // true, flushes afterwards; a failed check's message shows the text.
    predicate_result is_empty(bool flush_stream = true);
    predicate_result check_length(std::size_t length, bool flush_stream = true);
    predicate_result is_equal(const_string arg, bool flush_stream = true);
    predicate_result match_pattern(bool flush_stream = true);

    // Forgets the text written so far, so that later checks see only what is written afterwards.
    void flush();
    std::size_t length();
    // Takes a copy of the stream's text for the checks.
    void sync();

private:
    struct Impl;
    Impl* m_pimpl; // owned
};

} // namespace test_tools
} // namespace varno

#endif
