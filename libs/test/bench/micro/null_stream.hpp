// An output stream that discards everything, so that a microbenchmark times the library's
// formatting and not a terminal or a file system.
#ifndef VARNO_BENCH_NULL_STREAM_HPP
#define VARNO_BENCH_NULL_STREAM_HPP

#include <ostream>
#include <streambuf>

namespace bench {

class null_buffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(char const*, std::streamsize n) override { return n; }
};

// The one discarding stream of the program; the log and the report write to it.
std::ostream& null_stream();

} // namespace bench

#endif
