// Component tests of the table of reporters and the registry of a program's own: what
// --reporter finds by name, what --list_reporters prints, and a name registered twice.
#include <varno/test/reporters/reporter.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace vut = varno::unit_test;

// Overrides nothing, so what a test sees of it is the base class's own behaviour; the inherited
// constructors let `make<quiet_reporter>` build it.
class quiet_reporter : public vut::reporter {
public:
    using reporter::reporter;
};

std::string listing()
{
    std::ostringstream os;
    vut::reporters::list(os);
    return os.str();
}

TEST(Reporters, TheLibrarysTableComesFirstInItsOrder)
{
    char const* const library[] = {"log_hrf", "log_xml", "report_hrf", "report_xml", "junit",
                                   "html",    "slowest", "tap",        "json",       "github"};
    auto const every = vut::reporters::all();
    // Fatal, because the loop below indexes `every` up to the size of `library`. At least ten
    // entries, not exactly ten, since a program's own reporters may follow the table.
    ASSERT_GE(every.size(), std::size(library));
    for (std::size_t i = 0; i < std::size(library); ++i) {
        EXPECT_STREQ(every[i].name, library[i]);
        EXPECT_EQ(vut::reporters::find(library[i]), vut::reporters::find(every[i].name));
        EXPECT_NE(every[i].make, nullptr);
    }
    // Only JUnit rewrites its file in place and so must be given one.
    for (auto const& e : every)
        EXPECT_EQ(e.writes_its_file, std::string(e.name) == "junit") << e.name;
    // A failed lookup gives a null pointer, so callers must test it before use.
    EXPECT_EQ(vut::reporters::find("TAP"), nullptr) << "names are matched exactly";
    EXPECT_EQ(vut::reporters::find(""), nullptr);
}

TEST(Reporters, AProgramsReporterIsFoundListedAndMade)
{
    vut::reporters::registrar const added("quiet", &vut::reporters::make<quiet_reporter>, "writes nothing");
    vut::reporter_entry const* entry = vut::reporters::find("quiet");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->description, "writes nothing");
    EXPECT_FALSE(entry->writes_its_file);
    // Registered entries come after the library's table, the newest last.
    EXPECT_STREQ(vut::reporters::all().back().name, "quiet");

    std::ostringstream out;
    std::unique_ptr<vut::reporter> made = entry->make(vut::reporter_target{out, std::string()});
    ASSERT_NE(made, nullptr);
    // Both answers are the base class defaults.
    EXPECT_FALSE(made->shows_unit_times());
    EXPECT_TRUE(made->close());

    // One line each, the descriptions in one column.
    std::string const text = listing();
    // `rfind` from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Reporters, each added by --reporter=NAME", 0), 0u);
    // Descriptions start 12 characters after the name does: `log_hrf` takes 7 and 5 spaces,
    // `quiet` 5 and 7, and the longest library name, `report_hrf`, 10 and 2. The leading newline
    // ties the match to a line start.
    EXPECT_NE(text.find("\n  log_hrf     the test log, human-readable, at --log_level\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  junit       a JUnit XML report, whole after every test case (a FILE must be named)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  quiet       writes nothing\n"), std::string::npos) << text;
    EXPECT_NO_THROW(vut::ut_detail::check_reporter_names());
}

TEST(Reporters, ANameRegisteredTwiceStopsTheProgramFromStarting)
{
    // Registering a taken name raises nothing here; the clash comes out only in
    // `check_reporter_names`.
    vut::reporters::registrar const clash("tap", &vut::reporters::make<quiet_reporter>, "not the library's");
    EXPECT_NE(std::string(vut::reporters::find("tap")->description), "not the library's")
        << "the table's reporter keeps its name";
    // Caught by hand so that the message can be compared; an exception of another type leaves the
    // test and fails it.
    try {
        vut::ut_detail::check_reporter_names();
        ADD_FAILURE() << "no error";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "two reporters are called \"tap\"; VARNO_TEST_REPORTER needs a name of its own for each");
    }
}

} // namespace
