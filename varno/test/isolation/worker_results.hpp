// What the run's process takes from a slot's worker: the cases it ended, cut from what its ring
// carried, each with its part of the slot's captures; and, once the worker has ended, what it left
// of the case it was running. Whatever a worker does (writes over its board or its ring, sends what
// cannot be understood, sends without end) becomes an error of the case it was running.
#ifndef VARNO_TEST_ISOLATION_WORKER_RESULTS_HPP
#define VARNO_TEST_ISOLATION_WORKER_RESULTS_HPP

#include <varno/test/isolation/case_record.hpp>
#include <varno/test/isolation/worker_slots.hpp>

#include <cstdint>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

// The work of the cases ended so far, for the size of a command.
struct case_times {
    std::uint64_t total_us = 0;
    std::uint64_t cases = 0;
};

// Takes what the slot's worker has appended to its ring and settles the cases it ended (the
// records its queue names, in order); true if anything came. A worker that can no longer be
// understood, or sends runaway output, is sent SIGKILL.
bool take_results(slot& s, std::vector<case_record>& records, case_times& times);

// After the slot's worker ended with `status` (and what it left in its ring was taken): the case
// it was running, if its board or its messages say it was, is done with why it ended. The slot is
// then ready for another worker; its queue keeps the cases the worker had not begun.
void settle_ended_worker(slot& s, std::vector<case_record>& records, int status);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
