// The text progress bar.
#ifndef VARNO_TEST_IMPL_PROGRESS_IPP
#define VARNO_TEST_IMPL_PROGRESS_IPP

#include <varno/progress.hpp>

#include <climits>
#include <ostream>

namespace varno {

progress_display::progress_display(unsigned long expected_count, std::ostream& os, std::string const& s1,
                                   std::string const& s2, std::string const& s3)
    : m_os(os), m_s1(s1), m_s2(s2), m_s3(s3), _count(0), _expected_count(0), _next_tic_count(0), _tic(0)
{
    restart(expected_count);
}

void progress_display::restart(unsigned long expected_count)
{
    _count = _next_tic_count = _tic = 0;
    _expected_count = expected_count;

    m_os << m_s1 << "0%   10   20   30   40   50   60   70   80   90   100%\n"
         << m_s2 << "|----|----|----|----|----|----|----|----|----|----|" << std::endl
         << m_s3;

    // The tic arithmetic divides by the expected count.
    if (_expected_count == 0)
        _expected_count = 1;
}

unsigned long progress_display::operator+=(unsigned long increment)
{
    if ((_count += increment) >= _next_tic_count)
        display_tic();
    return _count;
}

unsigned long progress_display::operator++()
{
    return operator+=(1);
}

// 50 steps from 0% to 100%; the 51st star is added when the count reaches 100% exactly.
void progress_display::display_tic()
{
    double const share = (static_cast<double>(_count) / static_cast<double>(_expected_count)) * 50.0;
    // A count far beyond the expected one must not make the conversion overflow.
    unsigned int const tics_needed =
        share < static_cast<double>(UINT_MAX) ? static_cast<unsigned int>(share) : UINT_MAX;
    do {
        m_os << '*' << std::flush;
    } while (++_tic < tics_needed);

    double const next = (_tic / 50.0) * static_cast<double>(_expected_count);
    _next_tic_count = next < static_cast<double>(ULONG_MAX) ? static_cast<unsigned long>(next) : ULONG_MAX;

    if (_count == _expected_count) {
        if (_tic <= 50)
            m_os << '*';
        m_os << std::endl;
    }
}

} // namespace varno

#endif
