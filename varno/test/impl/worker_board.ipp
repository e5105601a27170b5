// The memory a worker shares with the run's process: its board and the ring of its messages.
#ifndef VARNO_TEST_IMPL_WORKER_BOARD_IPP
#define VARNO_TEST_IMPL_WORKER_BOARD_IPP

#include <varno/test/isolation/worker_board.hpp>
#include <varno/test/isolation/capture_files.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <sys/mman.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

std::int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

worker_board* make_board(bool behind_descriptor, int& fd)
{
    fd = -1;
    if (behind_descriptor) {
        fd = above_standard_streams(::memfd_create("varno-test-board", MFD_CLOEXEC));
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(BOARD_BYTES)) != 0) {
            int const error = errno;
            close_descriptor(fd);
            errno = error;
            return nullptr;
        }
    }
    void* const shared = ::mmap(nullptr, BOARD_BYTES, PROT_READ | PROT_WRITE,
                                fd >= 0 ? MAP_SHARED : MAP_SHARED | MAP_ANONYMOUS, fd, 0);
    if (shared == MAP_FAILED) {
        int const error = errno;
        close_descriptor(fd);
        errno = error;
        return nullptr;
    }
    worker_board* const board = static_cast<worker_board*>(shared);
    board->running = INV_TEST_UNIT_ID;
    return board;
}

worker_board* map_board(int fd)
{
    void* const shared = ::mmap(nullptr, BOARD_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return shared == MAP_FAILED ? nullptr : static_cast<worker_board*>(shared);
}

void unmap_board(worker_board*& board)
{
    if (board != nullptr)
        ::munmap(board, BOARD_BYTES);
    board = nullptr;
}

bool ring_writer::put(void* context, char const* data, std::size_t size)
{
    ring_writer const& w = *static_cast<ring_writer*>(context);
    message_ring& r = *w.ring;
    std::uint64_t written = r.written;
    while (size > 0) {
        std::uint64_t const room = RING_SIZE - (written - __atomic_load_n(&r.taken, __ATOMIC_ACQUIRE));
        if (room == 0) {
            // The run's process is far behind: it is woken, and given time to take.
            w.ring_doorbell();
            struct timespec const pause = {0, 50000};
            ::nanosleep(&pause, nullptr);
            continue;
        }
        std::size_t const n = static_cast<std::size_t>(room < size ? room : size);
        std::size_t const at = static_cast<std::size_t>(written % RING_SIZE);
        std::size_t const first = n < RING_SIZE - at ? n : RING_SIZE - at;
        std::memcpy(r.bytes + at, data, first);
        std::memcpy(r.bytes, data + first, n - first);
        written += n;
        data += n;
        size -= n;
        __atomic_store_n(&r.written, written, __ATOMIC_SEQ_CST);
    }
    if (__atomic_load_n(&r.reader_waits, __ATOMIC_SEQ_CST) != 0)
        w.ring_doorbell();
    return true;
}

void ring_writer::ring_doorbell() const
{
    char const byte = 1;
    // A full doorbell rings already; the byte is not needed.
    while (::write(doorbell, &byte, 1) < 0 && errno == EINTR) {
    }
}

ring_take take_from_ring(message_ring& r, std::uint64_t& taken, std::string& into)
{
    std::uint64_t const written = __atomic_load_n(&r.written, __ATOMIC_ACQUIRE);
    if (written == taken)
        return ring_take::nothing;
    if (written - taken > RING_SIZE)
        return ring_take::overrun;
    while (taken < written) {
        std::size_t const at = static_cast<std::size_t>(taken % RING_SIZE);
        std::uint64_t const left = written - taken;
        std::size_t const n = static_cast<std::size_t>(left < RING_SIZE - at ? left : RING_SIZE - at);
        into.append(r.bytes + at, n);
        taken += n;
    }
    __atomic_store_n(&r.taken, taken, __ATOMIC_RELEASE);
    return ring_take::took;
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
