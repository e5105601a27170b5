// Colour for a terminal: ANSI escape sequences, and when to write them.
#ifndef VARNO_TEST_IMPL_COLOUR_IPP
#define VARNO_TEST_IMPL_COLOUR_IPP

#include <varno/test/output/colour.hpp>

#include <cstdlib>
#include <cstring>
#include <ostream>

#include <unistd.h>

namespace varno {
namespace unit_test {
namespace output {

void start_colour(std::ostream& output, text_emphasis what)
{
    // Bold for what ends a case or the run, plain colours for the rest.
    switch (what) {
    case text_emphasis::fatal_error:
        output << "\033[1;31m";
        return;
    case text_emphasis::error:
    case text_emphasis::failed:
        output << "\033[31m";
        return;
    case text_emphasis::warning:
    case text_emphasis::skipped:
        output << "\033[33m";
        return;
    case text_emphasis::passed:
        output << "\033[32m";
        return;
    }
}

void end_colour(std::ostream& output)
{
    output << "\033[0m";
}

bool colour_wanted(colour_choice choice, int fd)
{
    if (choice != colour_choice::automatic)
        return choice == colour_choice::always;

    // The NO_COLOR convention: present and not empty turns colour off.
    char const* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && no_colour[0] != '\0')
        return false;
    char const* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0)
        return false;
    return ::isatty(fd) == 1;
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
