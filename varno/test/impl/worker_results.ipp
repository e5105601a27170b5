// What the run's process takes from a slot's worker.
#ifndef VARNO_TEST_IMPL_WORKER_RESULTS_IPP
#define VARNO_TEST_IMPL_WORKER_RESULTS_IPP

#include <varno/test/isolation/worker_results.hpp>
#include <varno/test/isolation/capture_files.hpp>
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <algorithm>
#include <csignal>
#include <cstddef>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

namespace {

// More than this from one case is taken as runaway output.
std::size_t const MAX_CASE_STREAM = std::size_t(1) << 30;

// A case's part of the slot's captures: from where the last case's ended to these sizes (no
// further than the files go: the sizes come from memory a body can write over).
void give_output(slot& s, case_record& r, std::uint64_t out_size, std::uint64_t err_size)
{
    if (out_size > s.out_seen)
        out_size = std::min(out_size, file_size(s.out_fd));
    if (err_size > s.err_seen)
        err_size = std::min(err_size, file_size(s.err_fd));
    r.out_begin = s.out_seen;
    r.err_begin = s.err_seen;
    s.out_seen = r.out_end = out_size > s.out_seen ? out_size : s.out_seen;
    s.err_seen = r.err_end = err_size > s.err_seen ? err_size : s.err_seen;
}

// Cuts the cases the worker has ended from what it sent, in the order it ran them.
void take_cases(slot& s, std::vector<case_record>& records, case_times& times)
{
    std::size_t pos = 0;
    while (!s.queue.empty() && !s.malformed) {
        case_protocol::case_frame const frame = case_protocol::frame_case(s.stream.data() + pos, s.stream.size() - pos);
        if (frame.status == case_protocol::decode_result::truncated)
            break;
        if (frame.status == case_protocol::decode_result::malformed) {
            // The worker can no longer be understood: the case it is in fails, and the
            // cases after it go to another worker.
            s.malformed = true;
            ::kill(s.pid, SIGKILL);
            break;
        }
        case_record& r = records[s.queue.front()];
        s.queue.pop_front();
        r.stream.assign(s.stream.data() + pos, frame.size);
        r.complete = r.done = true;
        give_output(s, r, frame.stdout_size, frame.stderr_size);
        ++s.ended;
        times.total_us += frame.elapsed;
        ++times.cases;
        pos += frame.size;
    }
    if (pos > 0)
        s.stream.erase(0, pos);
}

// The passes a dead worker's board shows for its case; a count that fails its check was
// written over, and the case's results are refused as malformed.
void take_passes_shown(case_record& r, shown_count const& shown)
{
    shown_count const seen = shown;
    if (seen.intact())
        r.passes_shown = seen.value;
    else
        r.malformed = true;
}

} // namespace

bool take_results(slot& s, std::vector<case_record>& records, case_times& times)
{
    if (s.malformed)
        return false;
    ring_take const took = take_from_ring(s.board->ring, s.taken, s.stream);
    if (took == ring_take::overrun) {
        // The worker cannot be understood.
        if (s.pid > 0)
            ::kill(s.pid, SIGKILL);
        s.malformed = true;
    }
    if (took != ring_take::took)
        return false;
    take_cases(s, records, times);
    if (s.stream.size() > MAX_CASE_STREAM && !s.runaway) {
        s.runaway = true;
        if (s.pid > 0)
            ::kill(s.pid, SIGKILL);
    }
    return true;
}

void settle_ended_worker(slot& s, std::vector<case_record>& records, int status)
{
    if (!s.queue.empty()) {
        case_record& r = records[s.queue.front()];
        worker_board const& board = *s.board;
        bool const running = __atomic_load_n(&board.running, __ATOMIC_ACQUIRE) == r.tc->p_id;
        std::uint64_t const ended = __atomic_load_n(&board.ended, __ATOMIC_ACQUIRE);
        // A worker that ended no case takes the first with it, whatever its board says: a
        // worker that cannot even begin is not made again and again.
        if (s.malformed || running || s.ended == 0) {
            s.queue.pop_front();
            r.stream.assign(s.stream.data(), s.stream.size());
            r.complete = false;
            r.done = true;
            r.wait_status = status;
            r.timed_out = s.timed_out;
            r.runaway = s.runaway;
            r.malformed = s.malformed;
            if (running) {
                take_passes_shown(r, board.passes);
                std::int64_t const ran = steady_ns() - board.started_ns;
                r.elapsed = ran > 0 ? static_cast<unsigned long>(ran / 1000) : 0;
                give_output(s, r, file_size(s.out_fd), file_size(s.err_fd));
            } else if (ended > s.ended && ended - s.ended <= BOARD_MEMORY) {
                // It ran on past the garbage it sent: its part ends where its board says.
                case_end_mark const& mark = board.recent[s.ended % BOARD_MEMORY];
                take_passes_shown(r, mark.passes);
                give_output(s, r, mark.stdout_size, mark.stderr_size);
            } else {
                give_output(s, r, file_size(s.out_fd), file_size(s.err_fd));
            }
        }
    }
    s.stream.clear();
    s.timed_out = s.runaway = s.malformed = false;
    s.board->running = INV_TEST_UNIT_ID;
    worker_slots::skip_output(s);
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
