// Component tests of the test tree listing: what auto-registration notes (labels, disabled
// reasons) shown on any tree, the JSON document's exact form, paths that select exactly one unit
// whatever its name holds, and numbers written the same whatever the stream's locale.
#include <varno/test/detail/test_tree_listing.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

using namespace varno::unit_test;
using ut_detail::test_tree_listing;

namespace {

// No test here runs a tree; the cases need a body only to be constructed.
void body() {}

// Direct pointers into a built tree, so the tests can read identifiers without a search. The case
// with the hostile name has no pointer of its own.
struct tree {
    test_suite* master;
    test_suite* inner;
    test_case* labelled;
    test_case* disabled;
};

// master: labelled, inner/{disabled, hostile name}
tree make_tree(char const* hostile_name)
{
    tree t;
    t.master = new test_suite("m \"x\"");
    t.labelled = new test_case("labelled", &body);
    t.master->add(t.labelled);
    t.inner = new test_suite("inner");
    t.disabled = new test_case("disabled", &body);
    t.inner->add(t.disabled);
    // Made directly after disabled, with no unit in between: the JSON test takes this case's
    // identifier to be that of disabled plus one.
    t.inner->add(new test_case(hostile_name, &body));
    t.master->add(t.inner);
    char const* const labels[] = {"fast", "db"};
    test_tree_listing::note_labels(t.labelled->p_id, labels, 2);
    // Starts at the second element with a count of one, so inner gets only "db" while labelled
    // gets both.
    test_tree_listing::note_labels(t.inner->p_id, labels + 1, 1);
    // The line break and the quotes are there for the writers: the plain listing turns the break
    // into a space, the JSON escapes both.
    test_tree_listing::note_disabled(t.disabled->p_id, "two\nlines \"quoted\"");
    return t;
}

std::string plain(test_suite const& master)
{
    std::ostringstream os;
    test_tree_listing::write_plain(os, master);
    return os.str();
}

// The stream comes from the caller so that a test can imbue it first. The cast is unchecked, so os
// must really be a std::ostringstream.
std::string json(test_suite const& master, std::ostream& os)
{
    test_tree_listing::write_json(os, master);
    return static_cast<std::ostringstream&>(os).str();
}

// std::to_string takes no stream, so the expected digits stay ungrouped whatever locale the tested
// stream has.
std::string id(test_unit const& unit)
{
    return std::to_string(unit.p_id.get());
}

TEST(TestTreeListing, PlainShowsTheNotesOfAnyTree)
{
    tree const t = make_tree("plain");
    // The master itself gets no line, and inner's label is not repeated on its members.
    EXPECT_EQ(plain(*t.master), "labelled @fast @db\ninner/ @db\n    disabled (disabled: two lines \"quoted\")\n"
                                "    plain\n");
}

// Digits grouped by dots, as a German locale writes them.
struct grouping_punct : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    // One character of value 3 means groups of three digits: 1234567 would be written 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(TestTreeListing, JsonIsOneDocumentOneUnitALineWhateverTheLocale)
{
    tree const t = make_tree("a,b/c*d!e@f\\g \xff\xfe end");
    std::ostringstream os;
    // The locale owns the facet and deletes it with the last locale that uses it.
    os.imbue(std::locale(std::locale::classic(), new grouping_punct));
    std::string const file = "null,\"line\":null";
    EXPECT_EQ(json(*t.master, os),
              "{\"version\":1,\"master\":{\"id\":" + id(*t.master) + ",\"name\":\"m \\\"x\\\"\"},\"units\":[\n"
              "{\"id\":" + id(*t.labelled) + ",\"type\":\"case\",\"parent\":" + id(*t.master) +
              ",\"path\":\"/labelled\",\"name\":\"labelled\",\"file\":" + file +
              ",\"labels\":[\"fast\",\"db\"],\"enabled\":true},\n"
              "{\"id\":" + id(*t.inner) + ",\"type\":\"suite\",\"parent\":" + id(*t.master) +
              ",\"path\":\"/inner\",\"name\":\"inner\",\"file\":" + file + ",\"labels\":[\"db\"],\"enabled\":true},\n"
              "{\"id\":" + id(*t.disabled) + ",\"type\":\"case\",\"parent\":" + id(*t.inner) +
              ",\"path\":\"/inner/disabled\",\"name\":\"disabled\",\"file\":" + file +
              ",\"labels\":[],\"enabled\":false,\"disabled_reason\":\"two\\nlines \\\"quoted\\\"\"},\n"
              "{\"id\":" + std::to_string(t.disabled->p_id.get() + 1) + ",\"type\":\"case\",\"parent\":" + id(*t.inner) +
              ",\"path\":\"/inner/a\\\\,b\\\\/c\\\\*d\\\\!e\\\\@f\\\\\\\\g * end\""
              ",\"name\":\"a,b/c*d!e@f\\\\g \\ufffd\\ufffd end\",\"file\":" + file + ",\"labels\":[],\"enabled\":true}\n"
              "]}\n");
    // Guards the test itself: an identifier such as 12 looks the same with and without grouping,
    // so the comparison above would prove nothing.
    EXPECT_GT(t.disabled->p_id.get(), 1000u) << "an identifier that the locale would group";
}

TEST(TestTreeListing, JsonOfAnEmptyTreeHasNoUnits)
{
    test_suite* const master = new test_suite("empty");
    std::ostringstream os;
    EXPECT_EQ(json(*master, os), "{\"version\":1,\"master\":{\"id\":" + id(*master) +
                                     ",\"name\":\"empty\"},\"units\":[\n]}\n");
}

TEST(TestTreeListing, JsonGivesWhereAUnitIsDeclaredWhenItIsKnown)
{
    test_suite* const master = new test_suite("m");
    test_case* const tc = new test_case("tc", &body);
    tc->p_file_name.set(const_string("t.cpp"));
    tc->p_line_num.set(12);
    master->add(tc);
    std::ostringstream os;
    // The comma after 12 pins the whole number; without it, a line of 120 would match too.
    EXPECT_NE(json(*master, os).find(",\"file\":\"t.cpp\",\"line\":12,"), std::string::npos);
}

} // namespace
