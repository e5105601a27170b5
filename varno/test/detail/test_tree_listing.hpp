// The listing of the test tree that --list_content asks for, of any tree (built by hand or by
// auto-registration) as the run-test selection leaves it: one unit a line for people and scripts,
// or one JSON document for the test adapters of IDEs.
#ifndef VARNO_TEST_DETAIL_TEST_TREE_LISTING_HPP
#define VARNO_TEST_DETAIL_TEST_TREE_LISTING_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

#include <cstddef>
#include <iosfwd>

namespace varno {
namespace unit_test {

class test_suite;

namespace ut_detail {

class VARNO_TEST_DECL test_tree_listing {
public:
    // What a unit does not hold itself but its listing shows, told by auto-registration while it
    // builds a tree that is to be listed: the unit's own labels (a suite's apply to everything
    // beneath it), and the reason of a disabled test case that runs as a skip. The texts are the
    // program's string literals, which outlive the listing.
    static void note_labels(test_unit_id id, char const* const* labels, std::size_t count);
    static void note_disabled(test_unit_id id, char const* reason);

    // The units beneath `master` in declaration order, one a line: four blanks per level, the
    // name, '/' after a suite's, " @label" for each own label, " (disabled: reason)" for a
    // disabled test case (line ends in the reason written as blanks).
    static void write_plain(std::ostream& os, test_suite const& master);

    // The same units as one JSON document, one unit a line within it (see doc/running.md).
    static void write_json(std::ostream& os, test_suite const& master);
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
