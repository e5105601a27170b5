// Colour for a terminal: the kinds of text the human-readable formats mark up, the escape
// sequences that mark them, and the decision whether a stream should get them at all.
#ifndef VARNO_TEST_OUTPUT_COLOUR_HPP
#define VARNO_TEST_OUTPUT_COLOUR_HPP

#include <varno/test/detail/config.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {
namespace output {

// What a piece of text says, as far as its colour goes.
enum class text_emphasis { error, fatal_error, warning, passed, failed, skipped };

// Writes the escape sequence that starts the colour of `what`, and the one that ends any colour.
VARNO_TEST_DECL void start_colour(std::ostream& output, text_emphasis what);
VARNO_TEST_DECL void end_colour(std::ostream& output);

// How the colour parameter was set: not at all (decide by the stream), or forced on or off.
enum class colour_choice { automatic, always, never };

// True when the output written to descriptor `fd` should be coloured: forced on; or automatic,
// the descriptor a terminal, NO_COLOR unset or empty, and TERM not "dumb".
VARNO_TEST_DECL bool colour_wanted(colour_choice choice, int fd);

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
