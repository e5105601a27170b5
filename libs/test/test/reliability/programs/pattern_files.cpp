// An output test stream on a pattern file that cannot be opened: the file's name comes from the
// environment, so the same program tries a file it cannot read and one it cannot write.
#define VARNO_AUTO_TEST_MAIN "pattern files"
#include <varno/test/unit_test.hpp>

#include <cstdlib>

namespace {

char const* pattern_file()
{
    char const* name = std::getenv("RELIABILITY_PATTERN_FILE");
    return name ? name : "";
}

} // namespace

VARNO_AUTO_TEST_CASE(match_against_unreadable)
{
    varno::test_tools::output_test_stream output(pattern_file(), true);
    output << "expected text";
    VARNO_CHECK(output.match_pattern());
    // The stream still compares what was written to it.
    output << "more";
    VARNO_CHECK(output.is_equal("more"));
}

VARNO_AUTO_TEST_CASE(save_to_unwritable)
{
    varno::test_tools::output_test_stream output(pattern_file(), false);
    output << "text to save";
    VARNO_CHECK(output.match_pattern());
}
