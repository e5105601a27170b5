// What the library knows about each runtime parameter apart from its value: its names, how its
// text is checked, and what --help says. The rows of the one table of runtime parameters, for
// --help, the warnings about bad input and the tests that go through every parameter.
#ifndef VARNO_TEST_DETAIL_RUNTIME_PARAMETER_TABLE_HPP
#define VARNO_TEST_DETAIL_RUNTIME_PARAMETER_TABLE_HPP

#include <varno/test/detail/config.hpp>

#include <cstddef>
#include <iosfwd>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

// How a parameter's text is checked before it is read; what the text means is up to the row's
// reader.
enum class parameter_kind {
    flag,     // "yes" or "no"; anything else warns and the default applies
    names,    // one of the names listed in `values`, in any case; else a warning and the default
    number,   // a decimal integer; anything else warns
    seed,     // an unsigned decimal number; anything else warns and init throws bad_lexical_cast
    text,     // anything
    repeated, // anything, each time the option is given; ';' between entries in the variable
    checked,  // the row's reader checks the text itself (and warns or throws)
    valueless,    // an argument on its own ("--help"), left in argv; no environment variable
    optional_name // valueless, or with one of the names in `values` ("--list_content=json"), in any
                  // case; left in argv; the row's reader refuses another name
};

struct parameter_value;

// One runtime parameter.
struct parameter_row {
    char const* option;   // the command-line option, "--log_level"
    char const* variable; // the environment variable; null for a valueless option
    parameter_kind kind;
    char const* values;       // for names: the accepted names, ", " apart; else how to write one
    char const* default_text; // what applies when the parameter is not given
    char const* help;         // what it does, for --help
    // Turns the text into the parameter's stored value (the row's storage and parser).
    void (*read)(parameter_value const& value);
};

// The rows in the order init reads them, which is also the order of --help.
struct parameter_rows {
    parameter_row const* first;
    std::size_t count;
    parameter_row const* begin() const { return first; }
    parameter_row const* end() const { return first + count; }
};
VARNO_TEST_DECL parameter_rows runtime_parameter_rows();

// Every stored value, one "--option value" line per row: what a run's parameters came to, for
// tests that compare two runs.
VARNO_TEST_DECL void describe_parameter_values(std::ostream& os);

// A parameter's text as a message shows it: bytes that are not printable ASCII as \xHH, and no
// more than a line's worth of it.
VARNO_TEST_DECL std::string shown_parameter_text(std::string const& text);

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
