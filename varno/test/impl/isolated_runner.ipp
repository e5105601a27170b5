// The isolated run's scheduling: which slot's worker runs which case, when workers are made, and
// the walk that waits for each case and replays it in tree order. The slots and the worker
// processes in them are worker_slots.hpp, what is taken from a worker worker_results.hpp, the
// worker itself (and how it is executed anew) worker.hpp, what it shares with the run's process
// worker_board.hpp, its captured output capture_files.hpp, its messages case_protocol.hpp, what
// it sends case_recorder.hpp, their replay case_replay.hpp, and what a case whose worker died
// reports case_causes.hpp.
//
// A worker runs the cases it is sent, one after another, until its command socket closes. After a
// case that ended by a caught fatal signal, a time-out or a critical error, whose body was left by
// a jump, the worker retires, and a fresh one takes the cases it had not begun; a worker that dies
// takes only the case it was running with it. With --isolate=fresh a worker runs one case and
// exits, so that every case sees the program as it was when the run began.
//
// With more than one job, the cases ahead of the walk are handed out early, in chunks that shrink
// as the run nears its end, and wait, finished, for their turn. A new worker is made only while
// the run's process is kept waiting, so that a suite of trivial cases, which the run's process
// cannot replay faster than a worker or two runs them, does not pay for a worker per core. A
// case that depends on other units, or lies in a suite that does, is handed out only when the
// walk reaches it, since only then is it known whether it runs at all.
//
// The run's process has no threads of its own; it takes from the rings while they hold something
// and otherwise sleeps in poll on the workers' doorbells. Whatever a worker does (dies by a
// signal, exits, writes over its board, stops in the middle of a message, hangs past its case's
// time limit) becomes an error of the case it was running, and the run goes on.
#ifndef VARNO_TEST_IMPL_ISOLATED_RUNNER_IPP
#define VARNO_TEST_IMPL_ISOLATED_RUNNER_IPP

#include <varno/test/isolation/isolated_runner.hpp>
#include <varno/test/isolation/capture_files.hpp>
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/isolation/case_record.hpp>
#include <varno/test/isolation/case_replay.hpp>
#include <varno/test/isolation/worker_board.hpp>
#include <varno/test/isolation/worker_results.hpp>
#include <varno/test/isolation/worker_slots.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

using namespace isolated_run;

namespace {

using clock_type = std::chrono::steady_clock;

// A case may run this long past its own time limit (which its monitor enforces itself) before
// the run's process ends its worker: the monitor's report is preferred while it can still come.
std::chrono::seconds const TIME_LIMIT_GRACE(1);
// How often the run's process looks for a worker that ended while something else (a process the
// test body started) keeps its channel open.
int const POLL_TICK_MS = 100;
// How often the run's process looks at a worker that closed its doorbell: its ring and its end
// can only be found by looking.
int const NO_DOORBELL_TICK_MS = 5;
// The run's process makes another worker when it waited for its workers at least half of the
// time since it made the last one, and for this long at least.
std::chrono::microseconds const WAIT_BEFORE_NEW_WORKER(1000);
// The largest number of cases sent in one command: enough that a suite of trivial cases costs a
// command per hundred of them, few enough that no worker hoards the end of the run.
std::size_t const MAX_CHUNK = 128;
// About how much work one command hands out, once the cases' times are known: the most by which
// one worker can finish after the others.
std::uint64_t const CHUNK_WORK_US = 2000;

// Lists the cases in the order the walk will visit them. A case may start early when neither it
// nor any suite around it depends on other units: then the walk is sure to reach it and run it.
class case_planner : public test_tree_visitor {
public:
    explicit case_planner(std::vector<planned_case>& plan) : m_plan(plan) {}

    void visit(test_case const& tc) override
    {
        m_plan.push_back({&tc, m_suites_with_dependencies == 0 && !tc.has_dependencies()});
    }
    bool test_suite_start(test_suite const& ts) override
    {
        m_dependent.push_back(ts.has_dependencies());
        if (m_dependent.back())
            ++m_suites_with_dependencies;
        return true;
    }
    void test_suite_finish(test_suite const&) override
    {
        if (m_dependent.back())
            --m_suites_with_dependencies;
        m_dependent.pop_back();
    }

private:
    std::vector<planned_case>& m_plan;
    std::vector<bool> m_dependent;
    unsigned m_suites_with_dependencies = 0;
};

} // namespace

struct isolated_runner::impl {
    impl(unsigned int jobs, bool one_case_per_worker, body_runner run_body, case_event_target& target)
        : m_slots(jobs, one_case_per_worker, run_body), m_one_case(one_case_per_worker), m_target(target)
    {
    }

    // ---- Workers.

    // Makes a worker in slot `si` that runs the given records first.
    void start_worker(std::size_t si, std::vector<std::size_t> const& records)
    {
        if (m_tree_differs) {
            fail_to_start(si, records, 0);
            return;
        }
        std::vector<test_unit_id> ids;
        ids.reserve(records.size());
        for (std::size_t r : records)
            ids.push_back(m_records[r].tc->p_id);
        if (int const error = m_slots.launch(si, ids)) {
            worker_not_started(si, records, error);
            return;
        }
        m_last_worker_added = clock_type::now();
        m_waited = std::chrono::microseconds(0);
        queue_records(si, records);
    }

    // The records go to the slot's worker, after those it has.
    void queue_records(std::size_t si, std::vector<std::size_t> const& records)
    {
        slot& s = m_slots[si];
        for (std::size_t r : records) {
            m_records[r].sent = true;
            m_records[r].slot = si;
            s.queue.push_back(r);
        }
    }

    // No worker could be made in slot `si`. While another slot may make one, this slot makes no
    // more (the run goes on with fewer jobs, and says so once) and its records go back to be
    // handed out again; only when no slot is left do they fail, with the reason.
    void worker_not_started(std::size_t si, std::vector<std::size_t> const& records, int error)
    {
        if (m_slots.only_usable_slot(si)) {
            fail_to_start(si, records, error);
            return;
        }
        slot& s = m_slots[si];
        s.retired = true;
        if (!s.had_worker)
            worker_slots::unequip(s);
        if (!m_warned_of_fewer_jobs) {
            m_warned_of_fewer_jobs = true;
            std::cout.flush();
            std::cerr << "Varno.Test warning: a worker process could not be started (error " << error
                      << "); the run goes on with fewer jobs" << std::endl;
        }
        for (std::size_t r : records) {
            m_records[r].sent = false;
            if (m_planned && r < m_next_to_send)
                m_next_to_send = r;
        }
    }

    // The records a worker could not be made for fail with the reason.
    void fail_to_start(std::size_t si, std::vector<std::size_t> const& records, int error)
    {
        for (std::size_t r : records) {
            case_record& rec = m_records[r];
            rec.sent = rec.done = true;
            rec.slot = si;
            rec.start_errno = error;
            rec.tree_differs = m_tree_differs;
            rec.out_begin = rec.out_end = m_slots[si].out_seen;
            rec.err_begin = rec.err_end = m_slots[si].err_seen;
        }
    }

    // Hands records to slot `si`'s worker, making one if the slot has none.
    void send(std::size_t si, std::vector<std::size_t> const& records)
    {
        if (m_slots[si].pid < 0) {
            start_worker(si, records);
            return;
        }
        m_ids.clear();
        for (std::size_t r : records)
            m_ids.push_back(m_records[r].tc->p_id);
        m_slots.send_command(m_slots[si], m_ids);
        queue_records(si, records);
    }

    // After the worker was reaped with `status`: the case it was running fails, the cases it had
    // not begun go to a new worker.
    void worker_ended(std::size_t si, int status)
    {
        slot& s = m_slots[si];
        // Whatever the worker left in its ring.
        take_results(s, m_records, m_case_times);
        close_descriptor(s.fd);
        close_descriptor(s.cmd_fd);
        s.pid = -1;
        std::int32_t const start_error = m_slots.execute_workers() ? s.board->shown_start_error() : 0;
        if (s.ended == 0 && start_error != 0 && !s.queue.empty() && !m_stopping) {
            // A worker executed anew that could not be executed, or found another tree.
            std::vector<std::size_t> const rest(s.queue.begin(), s.queue.end());
            s.queue.clear();
            s.stream.clear();
            s.timed_out = s.runaway = s.malformed = false;
            worker_slots::skip_output(s);
            if (start_error == TREE_DIFFERS) {
                m_tree_differs = true;
                fail_to_start(si, rest, 0);
            } else {
                worker_not_started(si, rest, start_error);
            }
            return;
        }
        settle_ended_worker(s, m_records, status);
        if (!s.queue.empty()) {
            std::vector<std::size_t> const rest(s.queue.begin(), s.queue.end());
            s.queue.clear();
            if (!m_stopping)
                start_worker(si, rest);
        }
    }

    // Looks for the end of a slot's worker; `block` only for a worker that was sent SIGKILL.
    void reap(std::size_t si, bool block)
    {
        int status = 0;
        if (worker_slots::reaped(m_slots[si], block, status))
            worker_ended(si, status);
    }


    // After a worker's doorbell ended: a worker that exits is reaped within moments, so that its
    // slot takes the next case at once; one that only closed the doorbell (and goes on, or
    // stopped) is watched from then on.
    void reap_soon(std::size_t si)
    {
        for (int look = 0; look < 40 && m_slots[si].pid > 0; ++look) {
            if (look > 0) {
                struct timespec const moment = {0, 50000};
                ::nanosleep(&moment, nullptr);
            }
            reap(si, false);
        }
    }


    // Ends the worker whose running case is past its time limit (and the grace after it).
    void enforce_time_limits()
    {
        std::int64_t const now = steady_ns();
        for (slot& s : m_slots) {
            if (s.pid < 0 || s.queue.empty() || s.timed_out)
                continue;
            test_case const& tc = *m_records[s.queue.front()].tc;
            if (tc.p_timeout.get() == 0 || __atomic_load_n(&s.board->running, __ATOMIC_ACQUIRE) != tc.p_id)
                continue;
            std::int64_t const limit_ns =
                (static_cast<std::int64_t>(tc.p_timeout.get()) + TIME_LIMIT_GRACE.count()) * 1000000000;
            if (now - __atomic_load_n(&s.board->started_ns, __ATOMIC_RELAXED) >= limit_ns) {
                s.timed_out = true;
                ::kill(s.pid, SIGKILL);
            }
        }
    }

    // Takes what the workers have sent, and sleeps until more comes or a tick has passed only if
    // nothing had. `waiting`: the walk waits for a case; the time counts towards another worker.
    void pump(bool waiting)
    {
        bool any_live = false, got = false;
        for (slot& s : m_slots) {
            if (s.pid < 0)
                continue;
            any_live = true;
            got = take_results(s, m_records, m_case_times) || got;
        }
        if (!any_live)
            return;
        auto const now = clock_type::now();
        // Once a tick, even while messages flow: the workers that ended.
        bool const look_for_ended = now - m_last_look >= std::chrono::milliseconds(POLL_TICK_MS);
        if (!got || look_for_ended)
            watch(waiting && !got, look_for_ended);
        enforce_time_limits();
        fill(m_add_worker);
        m_add_worker = false;
    }

    // Polls the doorbells: sleeps on them when `sleep` (with every ring found empty once more
    // after saying so, so that no doorbell is missed), reaps the workers whose doorbells ended.
    void watch(bool sleep, bool look_for_ended)
    {
        m_poll.clear();
        m_poll_slots.clear();
        bool without_doorbell = false;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].pid < 0)
                continue;
            if (m_slots[i].fd < 0) {
                without_doorbell = true;
                continue;
            }
            m_poll.push_back({m_slots[i].fd, POLLIN, 0});
            m_poll_slots.push_back(i);
        }
        int timeout = 0;
        if (sleep) {
            for (std::size_t si : m_poll_slots)
                __atomic_store_n(&m_slots[si].board->ring.reader_waits, 1u, __ATOMIC_SEQ_CST);
            bool arrived = false;
            for (std::size_t si : m_poll_slots) {
                message_ring const& r = m_slots[si].board->ring;
                arrived = arrived || __atomic_load_n(&r.written, __ATOMIC_SEQ_CST) != m_slots[si].taken;
            }
            timeout = arrived ? 0 : may_add_worker() ? 1 : without_doorbell ? NO_DOORBELL_TICK_MS : POLL_TICK_MS;
        }
        auto const before = clock_type::now();
        int const ready = ::poll(m_poll.data(), m_poll.size(), timeout);
        auto const after = clock_type::now();
        if (sleep) {
            for (std::size_t si : m_poll_slots)
                __atomic_store_n(&m_slots[si].board->ring.reader_waits, 0u, __ATOMIC_SEQ_CST);
            m_waited += std::chrono::duration_cast<std::chrono::microseconds>(after - before);
            // The workers keep the walk waiting: another one helps.
            m_add_worker = m_waited >= WAIT_BEFORE_NEW_WORKER && 2 * m_waited >= after - m_last_worker_added;
        }
        if (look_for_ended)
            m_last_look = after;
        if (ready < 0)
            return; // interrupted: the caller comes back
        for (std::size_t k = 0; k < m_poll.size(); ++k) {
            std::size_t const si = m_poll_slots[k];
            if (m_poll[k].revents == 0) {
                // A worker that ended while a process of its own holds its doorbell open.
                if (look_for_ended)
                    reap(si, false);
                continue;
            }
            // The doorbell's bytes say only that there is something to take. Its end says that the
            // worker ended or closed it (a body may close every descriptor it holds, and stop):
            // the worker is looked for without waiting, and watched by its ring and its time
            // limit from then on.
            ssize_t n;
            while ((n = ::read(m_slots[si].fd, m_doorbell_bytes, sizeof m_doorbell_bytes)) > 0 || (n < 0 && errno == EINTR)) {
            }
            bool const closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            take_results(m_slots[si], m_records, m_case_times);
            if (closed) {
                close_descriptor(m_slots[si].fd);
                reap_soon(si);
            }
        }
        // The workers without a doorbell: each look may find them ended.
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].pid > 0 && m_slots[i].fd < 0)
                reap(i, false);
    }

    // ---- Handing out the plan.

    // Another worker may be made: the plan has cases to hand out and a slot has no worker.
    bool may_add_worker() const
    {
        if (!m_planned || m_one_case || m_next_to_send >= m_plan.size())
            return false;
        for (slot const& s : m_slots)
            if (s.pid < 0 && !s.retired)
                return true;
        return false;
    }

    // Cases per command: a quarter of each worker's share of what is left, so that the chunks
    // shrink as the run nears its end and no worker is left with a long tail.
    // Once cases have ended, also no more than about CHUNK_WORK_US of their average work.
    std::size_t chunk_size() const
    {
        if (m_one_case)
            return 1;
        std::size_t const left = m_plan.size() - m_next_to_send;
        std::size_t chunk = left / (4 * m_slots.size());
        if (m_case_times.cases > 0) {
            std::uint64_t const average = m_case_times.total_us / m_case_times.cases + 1;
            std::size_t const share = (left + m_slots.size() - 1) / m_slots.size();
            chunk = std::min<std::size_t>(share, static_cast<std::size_t>(CHUNK_WORK_US / average));
        }
        return chunk < 1 ? 1 : chunk > MAX_CHUNK ? MAX_CHUNK : chunk;
    }

    // The slot that takes the next chunk of early cases, or npos. A live worker takes more once
    // fewer than a chunk of cases wait for it; a new one is made when `add_worker` says so, or
    // when there is none.
    std::size_t slot_for_early(std::size_t chunk, bool add_worker) const
    {
        std::size_t const none = std::size_t(-1);
        std::size_t best = none, empty = none, live = 0, without = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            slot const& s = m_slots[i];
            if (s.retired)
                continue;
            if (s.pid < 0) {
                ++without;
                if (empty == none)
                    empty = i;
                continue;
            }
            ++live;
            if (!m_one_case && s.queue.size() < chunk && (best == none || s.queue.size() < m_slots[best].queue.size()))
                best = i;
        }
        if (best != none)
            return best;
        if (empty == none)
            return none;
        if (m_one_case) {
            // One slot is kept for the case the walk is at, until that case has been handed out.
            bool const cursor_waits = m_cursor < m_plan.size() && !m_records[m_cursor].sent &&
                                      m_next_to_send != m_cursor;
            return without > 1 || !cursor_waits ? empty : none;
        }
        return add_worker || live == 0 ? empty : none;
    }

    // Hands out cases ahead of the walk while workers can take them.
    void fill(bool add_worker)
    {
        if (!m_planned)
            return;
        while (m_next_to_send < m_plan.size()) {
            if (m_records[m_next_to_send].sent) {
                ++m_next_to_send;
                continue;
            }
            if (!m_plan[m_next_to_send].may_start_early) {
                // The walk hands it out when it gets there. With one job nothing passes it, so
                // that the worker runs the cases in the order of the tree.
                if (m_slots.size() == 1)
                    return;
                ++m_next_to_send;
                continue;
            }
            std::size_t const chunk = chunk_size();
            std::size_t const si = slot_for_early(chunk, add_worker);
            if (si == std::size_t(-1))
                return;
            if (m_slots[si].pid < 0)
                add_worker = false;
            m_chunk.clear();
            while (m_chunk.size() < chunk && m_next_to_send < m_plan.size() &&
                   m_plan[m_next_to_send].may_start_early && !m_records[m_next_to_send].sent)
                m_chunk.push_back(m_next_to_send++);
            send(si, m_chunk);
        }
    }

    // Hands out the case the walk is at: to an idle worker, a new one, or the least busy.
    void hand_out(std::size_t record)
    {
        for (;;) {
            // While the walk waited, the case may have gone out with the early ones.
            if (m_records[record].sent)
                return;
            std::size_t idle = std::size_t(-1), empty = std::size_t(-1), least = std::size_t(-1);
            for (std::size_t i = 0; i < m_slots.size(); ++i) {
                slot const& s = m_slots[i];
                if (s.pid < 0) {
                    if (empty == std::size_t(-1) && !s.retired)
                        empty = i;
                } else if (!m_one_case) {
                    if (s.queue.empty() && idle == std::size_t(-1))
                        idle = i;
                    if (least == std::size_t(-1) || s.queue.size() < m_slots[least].queue.size())
                        least = i;
                }
            }
            std::size_t const si = idle != std::size_t(-1) ? idle : empty != std::size_t(-1) ? empty : least;
            if (si != std::size_t(-1)) {
                m_chunk.assign(1, record);
                send(si, m_chunk);
                // A slot that could not make a worker gave the case back: another one takes it.
                if (m_records[record].sent)
                    return;
                continue;
            }
            // Every slot's one case is still running.
            if (interrupt_signal() != 0)
                return;
            pump(true);
        }
    }

    // The plan entry of a case, or npos.
    std::size_t plan_index(test_case const& tc)
    {
        if (m_plan_index.empty())
            for (std::size_t i = 0; i < m_plan.size(); ++i)
                m_plan_index.emplace(m_plan[i].tc, i);
        auto const it = m_plan_index.find(&tc);
        return it != m_plan_index.end() ? it->second : std::size_t(-1);
    }

    // Abandons the plan: every worker is stopped and its cases forgotten; from now on each case
    // is handed out when the walk reaches it.
    void abandon_plan()
    {
        for (slot& s : m_slots)
            m_slots.stop(s);
        m_planned = false;
        m_plan.clear();
        m_plan_index.clear();
        m_records.clear();
        m_cursor = m_next_to_send = 0;
    }

    // ---- The walk.

    unsigned long run(test_case const& tc)
    {
        std::size_t record = std::size_t(-1);
        if (m_planned) {
            // Usually the next entry of the plan. The walk can leave the plan's order when it
            // skips a suite in a random run (the shuffle of what follows draws other numbers), and
            // it passes over the cases of skipped units: the case is then looked up, and the
            // cases handed out early are still replayed whenever the walk reaches them.
            std::size_t i = m_cursor;
            if (i >= m_plan.size() || m_plan[i].tc != &tc)
                i = plan_index(tc);
            if (i != std::size_t(-1)) {
                m_cursor = i;
                if (m_next_to_send < i)
                    m_next_to_send = i;
                record = i;
            }
        }
        if (record == std::size_t(-1)) {
            m_records.emplace_back();
            m_records.back().tc = &tc;
            record = m_records.size() - 1;
        }
        if (!m_records[record].sent)
            hand_out(record);
        fill(false);
        while (!m_records[record].done && interrupt_signal() == 0)
            pump(true);
        if (int const sig = interrupt_signal()) {
            // The run ends as a serial one does: this case stopped as interrupted, no other runs.
            m_interrupted = true;
            m_stopping = true;
            case_record& rec = m_records[record];
            if (!rec.done) {
                if (rec.sent && m_slots[rec.slot].pid > 0) {
                    ::kill(m_slots[rec.slot].pid, SIGKILL);
                    reap(rec.slot, true);
                }
                if (!rec.done) {
                    rec.done = true;
                    rec.complete = false;
                    rec.out_begin = rec.out_end = m_slots[rec.slot].out_seen;
                    rec.err_begin = rec.err_end = m_slots[rec.slot].err_seen;
                }
                rec.interrupted_by = sig;
            }
            for (slot& other : m_slots)
                m_slots.stop(other);
            m_planned = false;
        }
        slot const& s = m_slots[m_records[record].slot];
        unsigned long const elapsed = replay_record(m_records[record], m_target, s.out_fd, s.err_fd);
        if (m_planned) {
            ++m_cursor;
            fill(false);
        } else if (!m_interrupted) {
            m_records.clear();
        }
        return elapsed;
    }

    worker_slots m_slots;
    bool const m_one_case;
    case_event_target& m_target;
    // Set while the workers are being ended: a worker's end hands nothing on.
    bool m_stopping = false;
    bool m_warned_of_fewer_jobs = false;
    // A worker executed anew found another tree than the run's.
    bool m_tree_differs = false;

    clock_type::time_point m_last_look = clock_type::now();
    // The time the walk waited for workers since the last worker was made, and when that was.
    std::chrono::microseconds m_waited{0};
    clock_type::time_point m_last_worker_added = clock_type::now();
    bool m_add_worker = false;
    case_times m_case_times;

    bool m_planned = false;
    bool m_interrupted = false;
    std::vector<planned_case> m_plan;
    // Made the first time the walk leaves the plan's order.
    std::unordered_map<test_case const*, std::size_t> m_plan_index;
    // One per plan entry, in its order; or, without a plan, the one case being run.
    std::vector<case_record> m_records;
    std::size_t m_cursor = 0;
    std::size_t m_next_to_send = 0;

    // Scratch space, kept so that a case costs no allocation for it.
    std::vector<pollfd> m_poll;
    std::vector<std::size_t> m_poll_slots;
    std::vector<std::size_t> m_chunk;
    std::vector<test_unit_id> m_ids;
    char m_doorbell_bytes[512];
};

isolated_runner::isolated_runner(unsigned int jobs, bool one_case_per_process, body_runner run_body,
                                 case_event_target& target)
    : m_impl(new impl(jobs, one_case_per_process, run_body, target))
{
}

isolated_runner::~isolated_runner() = default;

void isolated_runner::plan(test_unit_id root)
{
    m_impl->abandon_plan();
    case_planner planner(m_impl->m_plan);
    traverse_test_tree(root, planner);
    m_impl->m_records.resize(m_impl->m_plan.size());
    for (std::size_t i = 0; i < m_impl->m_plan.size(); ++i)
        m_impl->m_records[i].tc = m_impl->m_plan[i].tc;
    m_impl->m_planned = true;
    m_impl->m_cursor = 0;
    m_impl->m_next_to_send = 0;
}

unsigned long isolated_runner::run(test_case const& tc)
{
    return m_impl->run(tc);
}

bool isolated_runner::interrupted() const
{
    return m_impl->m_interrupted;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif