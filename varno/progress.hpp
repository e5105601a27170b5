// A text progress bar of 51 stars under a percentage scale, for any count of units of work.
#ifndef VARNO_PROGRESS_HPP
#define VARNO_PROGRESS_HPP

#include <varno/test/detail/config.hpp>

#include <iosfwd>
#include <string>

namespace varno {

class VARNO_TEST_DECL progress_display {
public:
    // Draws the scale and the ruler at once; s1 comes before the scale line, s2 before the ruler
    // and s3 after it.
    progress_display(unsigned long expected_count, std::ostream& os, std::string const& s1,
                     std::string const& s2, std::string const& s3);

    progress_display(progress_display const&) = delete;
    progress_display& operator=(progress_display const&) = delete;

    // Starts a new bar below the old one. An expected count of 0 is taken as 1.
    void restart(unsigned long expected_count);

    // Both return the count after the increment; reaching the expected count exactly ends the line.
    unsigned long operator+=(unsigned long increment);
    unsigned long operator++();

    unsigned long count() const { return _count; }
    unsigned long expected_count() const { return _expected_count; }

private:
    void display_tic();

    std::ostream& m_os;
    std::string const m_s1;
    std::string const m_s2;
    std::string const m_s3;

    unsigned long _count;
    unsigned long _expected_count;
    unsigned long _next_tic_count;
    unsigned int _tic;
};

} // namespace varno

#endif
