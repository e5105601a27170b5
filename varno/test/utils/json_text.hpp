// Text as a JSON string, for the outputs that programs read (the JSON test listing, the JSON
// reporter): between double quotes, with '"', '\' and the control characters escaped and every
// byte that is not part of well-formed UTF-8 replaced by U+FFFD, so that a reader takes the text
// whatever bytes a test wrote. DEL, the C1 controls, U+FFFE and U+FFFF are written as \u escapes
// too, which keeps the text a valid YAML double-quoted scalar as well.
#ifndef VARNO_TEST_UTILS_JSON_TEXT_HPP
#define VARNO_TEST_UTILS_JSON_TEXT_HPP

#include <varno/test/detail/config.hpp>

#include <cstddef>
#include <iosfwd>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

// Writes `size` bytes of `text` as one JSON string, quotes included.
VARNO_TEST_DECL void write_json_text(std::ostream& os, char const* text, std::size_t size);
VARNO_TEST_DECL void write_json_text(std::ostream& os, std::string const& text);

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
