// The slots of the isolated run and the worker processes in them: what a slot owns (its capture
// files, its board, its worker's channels), how a worker is made in it (by fork, and executed anew
// when the program has threads), told its cases, ended and reaped. Which case goes to which slot,
// and what becomes of a worker's results, is the runner's (isolated_runner.ipp).
#ifndef VARNO_TEST_ISOLATION_WORKER_SLOTS_HPP
#define VARNO_TEST_ISOLATION_WORKER_SLOTS_HPP

#include <varno/test/isolation/worker.hpp>
#include <varno/test/isolation/worker_board.hpp>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <sys/types.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

struct slot {
    pid_t pid = -1;  // the worker, or -1 while the slot has none
    int fd = -1;     // the read end of its doorbell
    int cmd_fd = -1; // the run's end of the socket that takes its commands
    int out_fd = -1;
    int err_fd = -1;
    int board_fd = -1; // the board's memory, for a worker that is executed anew
    worker_board* board = nullptr;
    // Received and not yet cut into cases; how much of the ring that was (kept here, since a body
    // can write over the ring's own count).
    std::string stream;
    std::uint64_t taken = 0;
    // The records sent to the worker and not yet done, in the order it runs them.
    std::deque<std::size_t> queue;
    // How much of the captures the slot's cases have had so far.
    std::uint64_t out_seen = 0, err_seen = 0;
    // Why the run's process ended the worker, for the case it was running.
    bool timed_out = false;
    bool runaway = false;
    bool malformed = false;
    // Cases the slot's present worker has ended.
    std::size_t ended = 0;
    // Whether the slot ever had a worker; whether it makes no more, since one could not be made.
    bool had_worker = false;
    bool retired = false;
};

class worker_slots {
public:
    // `one_case`: a worker exits after its first case (--isolate=fresh).
    worker_slots(unsigned int jobs, bool one_case, body_runner run_body);
    // Ends every worker still running and gives back what the slots own; the program's SIGCHLD
    // action is put back. Nothing in a worker's copy (a body called exit()), which owns none of it.
    ~worker_slots();

    worker_slots(worker_slots const&) = delete;
    worker_slots& operator=(worker_slots const&) = delete;

    std::size_t size() const { return m_slots.size(); }
    slot& operator[](std::size_t i) { return m_slots[i]; }
    slot const& operator[](std::size_t i) const { return m_slots[i]; }
    std::vector<slot>::iterator begin() { return m_slots.begin(); }
    std::vector<slot>::iterator end() { return m_slots.end(); }
    std::vector<slot>::const_iterator begin() const { return m_slots.begin(); }
    std::vector<slot>::const_iterator end() const { return m_slots.end(); }

    // Workers are executed anew, since the program has threads.
    bool execute_workers() const { return m_execute_workers; }

    // Makes a worker in slot `si` that runs the cases `ids` first; 0, or the error that kept it
    // from being made (the slot is then as it was).
    int launch(std::size_t si, std::vector<test_unit_id> const& ids);
    // Sends a worker the cases it runs next. A worker that died meanwhile refuses it; its end
    // hands the cases on.
    void send_command(slot& s, std::vector<test_unit_id> const& ids);
    // Ends a slot's worker and forgets the cases it had.
    void stop(slot& s);
    // Looks for the end of a slot's worker; `block` only for a worker that was sent SIGKILL, which
    // ends whatever it was doing (stopped, or blocking every other signal). True, with its wait
    // status, once it ended.
    static bool reaped(slot const& s, bool block, int& status);

    // What the slot's captures hold now belongs to no case to come (a case stopped midway wrote
    // it): the next case's part begins after it.
    static void skip_output(slot& s);
    // Gives back what an unused slot was equipped with.
    static void unequip(slot& s);
    // Whether every other slot has given up making workers.
    bool only_usable_slot(std::size_t si) const;

private:
    int equip(slot& s) const;
    void restore_program_sigchld();

    std::vector<slot> m_slots;
    bool const m_one_case;
    body_runner const m_run_body;
    // Set in a worker's copy of the slots.
    bool m_in_worker = false;
    // Workers are executed anew (the program has threads), with these arguments; the tree they
    // must register.
    bool m_execute_workers = false;
    std::vector<std::string> m_arguments;
    std::uint64_t m_fingerprint = 0;
    // The program's action for SIGCHLD, and whether the run replaced it.
    struct sigaction m_program_sigchld {};
    bool m_sigchld_changed = false;
    // Scratch space, kept so that a command costs no allocation for it.
    std::string m_command;
};

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
