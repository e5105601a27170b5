// The files that take a worker's standard output and error, one pair per slot: a case's part of
// them is known from the files' sizes at its end, and passed on when the case is replayed.
#ifndef VARNO_TEST_ISOLATION_CAPTURE_FILES_HPP
#define VARNO_TEST_ISOLATION_CAPTURE_FILES_HPP

#include <cstdint>
#include <iosfwd>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

// Closes a descriptor if it is one, and forgets it.
void close_descriptor(int& fd);
// A descriptor above the standard streams' (a program may have closed one of them), or -1.
int above_standard_streams(int fd);

// An unlinked temporary file, for one slot's captured standard output or error: in TMPDIR (or
// /tmp), unnamed where the file system allows it; in memory when that directory takes no file
// (read-only, missing). -1 with errno set when neither can be made.
int capture_file();

// After a case in a worker: true when its standard output or error refused a write (a full or
// size-limited file system under the captures). What the streams still hold is dropped, so that
// it reaches no later case's part of the captures, and the streams are made good for the next
// case, whose output the failure was not.
bool capture_failed();

// The size of a capture (0 for none).
std::uint64_t file_size(int fd);

// Writes bytes [begin, end) of a capture to `to`.
void pass_on_capture(int fd, std::uint64_t begin, std::uint64_t end, std::ostream& to);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
