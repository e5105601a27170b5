// The capture files of a worker's standard output and error.
#ifndef VARNO_TEST_IMPL_CAPTURE_FILES_IPP
#define VARNO_TEST_IMPL_CAPTURE_FILES_IPP

#include <varno/test/isolation/capture_files.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

void close_descriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int const moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

int capture_file()
{
    char const* dir = std::getenv("TMPDIR");
    if (dir == nullptr || dir[0] != '/')
        dir = "/tmp";
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EMFILE && errno != ENFILE) {
        std::string path(dir);
        path += "/varno-test-capture-XXXXXX";
        fd = ::mkostemp(&path[0], O_APPEND | O_CLOEXEC);
        if (fd >= 0)
            ::unlink(path.c_str());
    }
#if defined(__linux__)
    if (fd < 0 && errno != EMFILE && errno != ENFILE) {
        fd = ::memfd_create("varno-test-capture", MFD_CLOEXEC);
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    }
#endif
    return above_standard_streams(fd);
}

bool capture_failed()
{
    bool const failed = std::ferror(stdout) != 0 || std::ferror(stderr) != 0;
    if (failed) {
        for (std::FILE* f : {stdout, stderr}) {
            ::__fpurge(f);
            std::clearerr(f);
        }
        for (std::ostream* s : {&std::cout, &std::cerr, &std::clog})
            s->clear();
    }
    return failed;
}

std::uint64_t file_size(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void pass_on_capture(int fd, std::uint64_t begin, std::uint64_t end, std::ostream& to)
{
    char buf[65536];
    while (fd >= 0 && begin < end) {
        std::uint64_t const want = end - begin < sizeof buf ? end - begin : sizeof buf;
        ssize_t const n = ::pread(fd, buf, static_cast<std::size_t>(want), static_cast<off_t>(begin));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        to.write(buf, n);
        begin += static_cast<std::uint64_t>(n);
    }
    to.flush();
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
