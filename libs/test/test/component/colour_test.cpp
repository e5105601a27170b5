// Component tests of the terminal colours: when a stream gets them, and that the coloured
// formats write the plain formats' text with escape sequences around the marked words only.
#include <varno/test/output/colour.hpp>
#include <varno/test/output/coloured_log_formatter.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

namespace out = varno::unit_test::output;

// Sets or clears an environment variable for one test and puts it back after.
class scoped_env {
public:
    // The name is kept as a pointer and read again in the destructor, so it must outlive the
    // object. The callers here pass string literals.
    scoped_env(char const* name, char const* value) : m_name(name)
    {
        // The old text is copied into m_old because a later setenv or unsetenv may overwrite what
        // getenv points to. m_had tells a variable that was unset from one that was set to an
        // empty string.
        char const* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value == nullptr)
            ::unsetenv(name);
        else
            ::setenv(name, value, 1);
    }
    ~scoped_env()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    char const* m_name;
    bool m_had;
    std::string m_old;
};

// A pseudo-terminal's controlled side: a descriptor that isatty() accepts.
class pseudo_terminal {
public:
    pseudo_terminal()
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // program.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The other side can be opened only after grantpt and unlockpt have succeeded. If a step
        // fails, m_slave stays -1, which fd() hands to the test.
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~pseudo_terminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    int fd() const { return m_slave; }

private:
    int m_master = -1;
    int m_slave = -1;
};

struct colour_case {
    char const* what;
    out::colour_choice choice;
    bool terminal;
    // Null and the empty string are different inputs: scoped_env unsets the variable for null and
    // sets it to nothing for "".
    char const* no_color; // null: unset
    char const* term;     // null: unset
    bool wanted;
};

class ColourWanted : public ::testing::TestWithParam<colour_case> {};

TEST_P(ColourWanted, FollowsTheChoiceTheStreamAndTheConventions)
{
    colour_case const& c = GetParam();
    pseudo_terminal pty;
    ASSERT_GE(pty.fd(), 0) << "no pseudo-terminal on this machine";
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    scoped_env no_color("NO_COLOR", c.no_color);
    scoped_env term("TERM", c.term);

    // The write end of the pipe is an open descriptor that isatty() rejects, so a false result
    // comes from the kind of stream and not from a bad descriptor.
    EXPECT_EQ(out::colour_wanted(c.choice, c.terminal ? pty.fd() : pipe_fds[1]), c.wanted) << c.what;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

using cc = out::colour_choice;
// The two forced rows set the stream and the variables against the choice: "always" meets a pipe,
// NO_COLOR=1 and a dumb terminal and still wants colour, while "never" refuses a real terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourWanted,
    ::testing::Values(colour_case{"a terminal", cc::automatic, true, nullptr, "xterm", true},
                      colour_case{"a terminal without TERM", cc::automatic, true, nullptr, nullptr, true},
                      colour_case{"a pipe", cc::automatic, false, nullptr, "xterm", false},
                      colour_case{"NO_COLOR set", cc::automatic, true, "1", "xterm", false},
                      colour_case{"NO_COLOR empty counts as unset", cc::automatic, true, "", "xterm", true},
                      colour_case{"a dumb terminal", cc::automatic, true, nullptr, "dumb", false},
                      colour_case{"forced on into a pipe", cc::always, false, "1", "dumb", true},
                      colour_case{"forced off on a terminal", cc::never, true, nullptr, "xterm", false}));

TEST(ColouredLogFormatter, MarksOnlyTheSeverityWord)
{
    using vf = varno::unit_test::unit_test_log_formatter;
    out::coloured_log_formatter formatter;
    varno::unit_test::log_entry_data entry;
    entry.m_file = "t.cpp";
    entry.m_line = 12;

    // The quoted name is empty because no test case is running. The info and message rows hold no
    // escape sequence at all.
    struct {
        vf::log_entry_types type;
        char const* expected;
    } const cases[] = {
        {vf::VARNO_UTL_ET_ERROR, "t.cpp(12): \033[31merror\033[0m in \"\": v\n"},
        {vf::VARNO_UTL_ET_FATAL_ERROR, "t.cpp(12): \033[1;31mfatal error\033[0m in \"\": v\n"},
        {vf::VARNO_UTL_ET_WARNING, "t.cpp(12): \033[33mwarning\033[0m in \"\": v\n"},
        {vf::VARNO_UTL_ET_INFO, "t.cpp(12): info: v\n"},
        {vf::VARNO_UTL_ET_MESSAGE, "v\n"},
    };
    // One formatter writes all the rows, so colour state left over from one entry would show up in
    // the text of the next.
    for (auto const& c : cases) {
        std::ostringstream os;
        formatter.log_entry_start(os, entry, c.type);
        formatter.log_entry_value(os, "v");
        formatter.log_entry_finish(os);
        EXPECT_EQ(os.str(), c.expected);
    }

    std::ostringstream os;
    // A default checkpoint carries no location, so the text has the fallback location and no
    // checkpoint line after it.
    formatter.log_exception(os, varno::unit_test::log_checkpoint_data(), "boom");
    EXPECT_EQ(os.str(), "unknown location(0): \033[1;31mfatal error\033[0m in \"\": boom\n");
}

} // namespace
