// A processor-time stopwatch.
#ifndef VARNO_TIMER_HPP
#define VARNO_TIMER_HPP

#include <ctime>

namespace varno {

class timer {
public:
    timer() : _start_time(std::clock()) {}
    void restart() { _start_time = std::clock(); }
    // Processor seconds since construction.
    double elapsed() const { return double(std::clock() - _start_time) / CLOCKS_PER_SEC; }

private:
    std::clock_t _start_time;
};

} // namespace varno

#endif
