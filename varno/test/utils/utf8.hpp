// Well-formed UTF-8: the text outputs (XML, JSON) write a test's bytes as they are only where they
// form a character, and escape or replace every other byte, so that their readers never meet a
// broken sequence.
#ifndef VARNO_TEST_UTILS_UTF8_HPP
#define VARNO_TEST_UTILS_UTF8_HPP

#include <cstddef>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The number of bytes of the well-formed UTF-8 sequence that starts at `p` (before `end`): 1 for an
// ASCII byte, 2 to 4 for a longer character; 0 when there is none there (a continuation byte out
// of place, an overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short).
inline std::size_t utf8_sequence_length(unsigned char const* p, unsigned char const* end) noexcept
{
    auto continues = [end](unsigned char const* at, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return at < end && *at >= lo && *at <= hi;
    };
    unsigned char const lead = *p;
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    if (lead <= 0xDF)
        return continues(p + 1) ? 2 : 0;
    if (lead <= 0xEF) {
        unsigned char const lo = lead == 0xE0 ? 0xA0 : 0x80; // no overlong form
        unsigned char const hi = lead == 0xED ? 0x9F : 0xBF; // no surrogate
        return continues(p + 1, lo, hi) && continues(p + 2) ? 3 : 0;
    }
    unsigned char const lo = lead == 0xF0 ? 0x90 : 0x80; // no overlong form
    unsigned char const hi = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    return continues(p + 1, lo, hi) && continues(p + 2) && continues(p + 3) ? 4 : 0;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
