// What a worker and the run's process share, in one mapping per slot: the board on which the worker
// shows the case it is running, since when, how many of its assertions passed (so that passes
// survive a worker that dies before it could send them) and where its last cases' captures
// ended, next to the ring that carries its messages. Everything on it may have been written over
// by a body: the run's process checks what it reads.
#ifndef VARNO_TEST_ISOLATION_WORKER_BOARD_HPP
#define VARNO_TEST_ISOLATION_WORKER_BOARD_HPP

#include <varno/test/detail/global_typedef.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

// A count of passes as a worker shows it: with its complement, so that a body that writes over
// the board where it should not is found out instead of believed.
struct shown_count {
    counter_t value;
    counter_t complement;

    void show(counter_t v)
    {
        value = v;
        complement = ~v;
    }
    bool intact() const { return complement == static_cast<counter_t>(~value); }
};

// How a case a worker ended left its captures, and how many of its assertions passed.
struct case_end_mark {
    std::uint64_t stdout_size;
    std::uint64_t stderr_size;
    shown_count passes;
};

// How many of a worker's last cases its board remembers.
std::size_t const BOARD_MEMORY = 64;

// The bytes of a worker's messages on their way to the run's process, in memory both share: the
// worker appends, the run's process takes, neither makes a system call while the other keeps up.
// When the run's process has nothing to take it says so in `reader_waits` and sleeps on the
// doorbell, a pipe whose write end only the worker holds: the worker writes a byte to it after
// appending, and the pipe's end tells that the worker has ended.
std::size_t const RING_SIZE = std::size_t(1) << 20;

struct message_ring {
    std::uint64_t written;      // bytes the worker has appended since it began
    std::uint64_t taken;        // bytes the run's process has taken
    std::uint32_t reader_waits; // the run's process sleeps until the doorbell rings
    char bytes[RING_SIZE];
};

// The start error of a worker executed anew whose program registered another test tree than the
// run's.
std::int32_t const TREE_DIFFERS = -1;

// What a worker shows the run's process, in memory both share.
struct worker_board {
    shown_count passes;      // assertions of the running case that passed
    // Why a worker executed anew ran no case: the error of its exec, or TREE_DIFFERS; with its
    // complement, as the count of passes.
    std::int32_t start_error;
    std::int32_t start_error_complement;

    void show_start_error(std::int32_t error)
    {
        start_error_complement = ~error;
        __atomic_store_n(&start_error, error, __ATOMIC_RELEASE);
    }
    // 0 when there is none, or the board was written over.
    std::int32_t shown_start_error() const
    {
        std::int32_t const error = __atomic_load_n(&start_error, __ATOMIC_ACQUIRE);
        return start_error_complement == ~error && (error == TREE_DIFFERS || (error > 0 && error < 4096)) ? error : 0;
    }
    test_unit_id running;    // the case being run; INV_TEST_UNIT_ID between cases
    std::int64_t started_ns; // when it began, on the steady clock
    // The cases the worker has ended, and the marks of the last of them (case k at k modulo the
    // memory): where a case's part of the captures ends when its worker ran on past garbage.
    std::uint64_t ended;
    case_end_mark recent[BOARD_MEMORY];
    message_ring ring;
};

// The size of a slot's shared mapping (the system rounds it up to whole pages).
std::size_t const BOARD_BYTES = sizeof(worker_board);

// Now on the steady clock, for the board's times.
std::int64_t steady_ns();

// A board in memory that the workers to come will share: behind a descriptor (set in `fd`) for
// workers executed anew, which map it themselves; an anonymous mapping, inherited through fork,
// otherwise. Null with errno set when it cannot be made.
worker_board* make_board(bool behind_descriptor, int& fd);
// The board behind a descriptor, in a worker executed anew; null when it cannot be mapped.
worker_board* map_board(int fd);
void unmap_board(worker_board*& board);

// Appends a worker's bytes to its ring, waiting while the ring is full, and rings the doorbell if
// the run's process sleeps: a sink of the protocol's writer.
struct ring_writer {
    message_ring* ring;
    int doorbell;

    static bool put(void* context, char const* data, std::size_t size);
    void ring_doorbell() const;
};

enum class ring_take {
    nothing, // nothing new
    took,    // bytes appended to `into`
    overrun  // the ring's count says more than it can hold: only a body writing over it does that
};
// In the run's process: what the worker appended since `taken` (the run's own count, since a body
// can write over the ring's), appended to `into`.
ring_take take_from_ring(message_ring& ring, std::uint64_t& taken, std::string& into);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
