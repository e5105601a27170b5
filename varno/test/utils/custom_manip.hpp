// Stream manipulators that hand the next value to a special printer chosen by a tag type.
#ifndef VARNO_TEST_UTILS_CUSTOM_MANIP_HPP
#define VARNO_TEST_UTILS_CUSTOM_MANIP_HPP

#include <iosfwd>

namespace varno {
namespace unit_test {

template <typename Tag> struct custom_printer {
    explicit custom_printer(std::ostream& ostr) : m_ostr(&ostr) {}
    std::ostream& operator*() const { return *m_ostr; }

private:
    std::ostream* m_ostr;
};

template <typename Tag> struct custom_manip {
};

template <typename Tag>
inline custom_printer<custom_manip<Tag>> operator<<(std::ostream& ostr, custom_manip<Tag> const&)
{
    return custom_printer<custom_manip<Tag>>(ostr);
}

} // namespace unit_test
} // namespace varno

#endif
