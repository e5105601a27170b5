// XML output helpers shared by the XML log and report formats: escaping of text, and the
// manipulators `attr_value` (an attribute's quoted value) and `pcdata` (character data).
//
// Text that XML 1.0 can carry is written as it is, except the five characters < > & ' " as
// entity references. What XML 1.0 cannot carry at all (control characters other than tab, LF
// and CR, and bytes that are not part of well-formed UTF-8 or that encode U+FFFE or U+FFFF) is
// written as "[0xHH]", the byte's value in two upper-case hexadecimal digits, so the document
// always stays well-formed and the offending byte stays visible.
#ifndef VARNO_TEST_UTILS_XML_PRINTER_HPP
#define VARNO_TEST_UTILS_XML_PRINTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/custom_manip.hpp>

#include <iosfwd>
#include <string>
#include <type_traits>

namespace varno {
namespace unit_test {

VARNO_TEST_DECL void print_escaped(std::ostream& where_to, const_string value);
VARNO_TEST_DECL void print_escaped(std::ostream& where_to, std::string const& value);

// Any other value: text of any form (character pointers and arrays, a single character) is
// escaped, so that no caller can break the document by passing a plain pointer; numbers,
// counters and the like are written with the stream's own operator, which never needs escaping.
template <typename T> inline void print_escaped(std::ostream& where_to, T const& value)
{
    if constexpr (std::is_convertible<T const&, char const*>::value)
        print_escaped(where_to, const_string(static_cast<char const*>(value)));
    else if constexpr (std::is_same<T, char>::value)
        print_escaped(where_to, const_string(&value, 1));
    else
        where_to << value;
}

struct attr_value_t;
struct pcdata_t;

// ostr << " name" << attr_value() << value  writes  name="value"  with the value escaped.
using attr_value = custom_manip<attr_value_t>;
// ostr << pcdata() << text  writes the text escaped as character data.
using pcdata = custom_manip<pcdata_t>;

namespace ut_detail {

// The stream's type is a parameter only so that this header needs no more than <iosfwd>: the
// body is compiled where the value is written, and a stream is complete there.
template <typename Ostream, typename T> inline Ostream& print_attr_value(Ostream& where_to, T const& value)
{
    where_to << "=\"";
    print_escaped(where_to, value);
    where_to << '"';
    return where_to;
}

} // namespace ut_detail

template <typename T> inline std::ostream& operator<<(custom_printer<attr_value> const& p, T const& value)
{
    return ut_detail::print_attr_value(*p, value);
}

inline std::ostream& operator<<(custom_printer<pcdata> const& p, const_string value)
{
    print_escaped(*p, value);
    return *p;
}

} // namespace unit_test
} // namespace varno

#endif
