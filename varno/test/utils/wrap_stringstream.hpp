// A string-building stream whose << chain keeps the wrapper's own type.
#ifndef VARNO_TEST_UTILS_WRAP_STRINGSTREAM_HPP
#define VARNO_TEST_UTILS_WRAP_STRINGSTREAM_HPP

#include <sstream>
#include <string>

namespace varno {

// Collects text in an ostringstream while each operator<< returns the wrapper rather than the
// stream, so that a chain of insertions can end in str(). The result is a reference to a member
// copy, not to the stream's live contents.
template <typename CharT> class basic_wrap_stringstream {
public:
    using wrapped_stream = std::basic_ostringstream<CharT>;

    wrapped_stream& stream() { return m_stream; }
    // Turns a temporary wrapper into the lvalue that the operators below require as their left
    // operand.
    basic_wrap_stringstream& ref() { return *this; }
    std::basic_string<CharT> const& str()
    {
        // Refreshes the copy, so a reference from an earlier call changes here, and later
        // insertions show only after another call.
        m_str = m_stream.str();
        return m_str;
    }

private:
    wrapped_stream m_stream;
    std::basic_string<CharT> m_str;
};

template <typename CharT, typename T>
inline basic_wrap_stringstream<CharT>& operator<<(basic_wrap_stringstream<CharT>& targ, T const& t)
{
    targ.stream() << t;
    return targ;
}

// Manipulators such as std::endl or std::hex.
template <typename CharT>
inline basic_wrap_stringstream<CharT>& operator<<(basic_wrap_stringstream<CharT>& targ,
                                                  std::ios_base& (*man)(std::ios_base&))
{
    targ.stream() << man;
    return targ;
}
// std::endl is a template from which T cannot be deduced; here CharT comes from targ and selects
// its specialization.
template <typename CharT>
inline basic_wrap_stringstream<CharT>&
operator<<(basic_wrap_stringstream<CharT>& targ,
           std::basic_ostream<CharT>& (*man)(std::basic_ostream<CharT>&))
{
    targ.stream() << man;
    return targ;
}

template <typename CharT>
inline basic_wrap_stringstream<CharT>& operator<<(basic_wrap_stringstream<CharT>& targ,
                                                  basic_wrap_stringstream<CharT>& src)
{
    // Appends a copy of the text, leaving src's contents in place.
    targ << src.str();
    return targ;
}

using wrap_stringstream = basic_wrap_stringstream<char>;
using wrap_wstringstream = basic_wrap_stringstream<wchar_t>;

} // namespace varno

#endif
