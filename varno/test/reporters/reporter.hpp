// Reporters by name: an output of a run that --reporter=NAME[:FILE] adds, the table of the
// library's own (impl/reporter.ipp), and the registration of a reporter of the program's own.
#ifndef VARNO_TEST_REPORTERS_REPORTER_HPP
#define VARNO_TEST_REPORTERS_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/events.hpp>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {

// Where a reporter writes: its own stream, on the named file or on standard output, in the
// classic locale whatever the program's; and the file's name, empty for standard output.
struct VARNO_TEST_DECL reporter_target {
    std::ostream& out;
    std::string file;
};

// A listener of the run that writes one output. Derive from it, override the events the output
// needs (events.hpp), write to out(), and register the class with VARNO_TEST_REPORTER. It is made
// after the runtime parameters are read and before the test tree is built, and hears every event
// of the run, of cases run in worker processes too.
class VARNO_TEST_DECL reporter : public test_event_listener {
public:
    explicit reporter(reporter_target const& target);
    ~reporter() override;

    // Called once after the final report is written: what the output writes last. The default
    // writes nothing.
    virtual void finish();
    // Whether the reporter's own file (for one that writes its file itself) was written whole.
    virtual bool close();

    // A reporter shows no case times unless it says so: they are measured only when asked for.
    bool shows_unit_times() const override;

protected:
    std::ostream& out() const { return m_out; }

private:
    std::ostream& m_out;
};

using reporter_factory = std::unique_ptr<reporter> (*)(reporter_target const& target);

// One row of the table of reporters.
struct VARNO_TEST_DECL reporter_entry {
    char const* name;
    char const* description;
    reporter_factory make;
    // The reporter writes its file itself (the JUnit report rewrites its start tags in place): it
    // must be given a file, and gets no stream opened for it.
    bool writes_its_file;
    // The output as the messages about its file name it ("the JUnit file \"j.xml\"").
    char const* file_noun;
};

namespace reporters {

// Every reporter: the library's own table, then those the program registered, in that order.
VARNO_TEST_DECL std::vector<reporter_entry> all();
// The reporter called `name`, or null.
VARNO_TEST_DECL reporter_entry const* find(std::string const& name);
// What --list_reporters prints: one reporter a line, its name and what it writes.
VARNO_TEST_DECL void list(std::ostream& os);

// Registers a reporter of the program's own while the program starts; a name that is taken
// already is an error that the framework reports when it starts.
struct VARNO_TEST_DECL registrar {
    registrar(char const* name, reporter_factory make, char const* description);
};

template <typename Reporter>
std::unique_ptr<reporter> make(reporter_target const& target)
{
    return std::unique_ptr<reporter>(new Reporter(target));
}

} // namespace reporters

namespace ut_detail {
// Throws std::logic_error when two reporters of the program have one name.
VARNO_TEST_DECL void check_reporter_names();
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#define VARNO_TEST_REPORTER_JOIN2(a, b) a##b
#define VARNO_TEST_REPORTER_JOIN(a, b) VARNO_TEST_REPORTER_JOIN2(a, b)

// A reporter of the program's own, added by --reporter=NAME[:FILE]: `reporter_class` derives
// from varno::unit_test::reporter and is made from a reporter_target. Written once, at namespace
// scope, in any file of the test program.
#define VARNO_TEST_REPORTER(name, reporter_class, description)                                              \
    static ::varno::unit_test::reporters::registrar const VARNO_TEST_REPORTER_JOIN(varno_test_reporter_,   \
                                                                                   __LINE__)(              \
        name, &::varno::unit_test::reporters::make<reporter_class>, description)

#endif
