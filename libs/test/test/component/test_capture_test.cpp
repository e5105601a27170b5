// Component tests of captured values: the names split from the capture's source text, and the
// text a capture's frame writes.
#include <varno/test/test_capture.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using varno::unit_test::ut_detail::write_capture_name;
using varno::unit_test::ut_detail::write_captures;

// Every name of the text, as the frame writes them with no values.
std::string names_of(char const* text, int count)
{
    std::ostringstream out;
    for (int i = 0; i < count; ++i)
        text = write_capture_name(out, text, i == 0);
    return out.str() + "|" + text;
}

TEST(test_capture, NamesAreSplitAtCommasOutsideBracketsAndQuotes)
{
    struct row {
        char const* text;
        int count;
        char const* written; // the names, then "|" and what is left
    } const rows[] = {
        {"a", 1, "a := |"},
        {"a, b", 2, "a := , b := |"},
        {"f(x, y), z", 2, "f(x, y) := , z := |"},
        {"m[{1, 2}], v", 2, "m[{1, 2}] := , v := |"},
        {"\"a, b\", c", 2, "\"a, b\" := , c := |"},
        {"\"q\\\", r\", ',', s", 3, "\"q\\\", r\" := , ',' := , s := |"},
        {"a, b", 1, "a := | b"},
    };
    for (row const& r : rows)
        EXPECT_EQ(names_of(r.text, r.count), r.written) << r.text;
}

TEST(test_capture, ValuesArePrintedAsOperandsInTheirStreamsDefaultFormat)
{
    std::ostringstream out;
    out << std::hex;
    std::vector<int> const v = {10, 11};
    write_captures(out, "n, s, v, c", 255, std::string("x\ty"), v, 'A');
    EXPECT_EQ(out.str(), "n := 255, s := \"x\\ty\", v := {10, 11}, c := 'A'");
}

} // namespace
