// The isolated run: every test case's body in a worker process made by fork (and executed anew
// when the program has threads), up to a number of them at once. The run's process walks the tree
// as a serial run does; for each case it waits for the worker that ran it and replays what it
// recorded, so that the observers, the log and the reports see the events of a serial run, in the
// same order, whatever order the cases finished in.
#ifndef VARNO_TEST_ISOLATION_ISOLATED_RUNNER_HPP
#define VARNO_TEST_ISOLATION_ISOLATED_RUNNER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

#include <cstddef>
#include <memory>

namespace varno {
namespace unit_test {

class test_case;

namespace ut_detail {

// What of a case's replay the run's process does itself; its events go through the run's fan-out,
// as a serial run's do.
class VARNO_TEST_DECL case_event_target {
public:
    // `count` checks passed in a row, counted as a serial run counts passes.
    virtual void passes(counter_t count) = 0;
    // The section paths the body ran, for the collector.
    virtual void section_paths(counter_t passed, counter_t failed) = 0;

protected:
    ~case_event_target() = default;
};

class VARNO_TEST_DECL isolated_runner {
public:
    // Runs a case's body in a worker, as the serial run loop does, and returns the unit test
    // monitor's error level.
    using body_runner = int (*)(test_case const& tc);

    // `one_case_per_process`: every case gets a worker of its own, which exits after it; else a
    // worker runs cases until one ends it or leaves it untrustworthy.
    isolated_runner(unsigned int jobs, bool one_case_per_process, body_runner run_body, case_event_target& target);
    // Ends every worker still running.
    ~isolated_runner();

    isolated_runner(isolated_runner const&) = delete;
    isolated_runner& operator=(isolated_runner const&) = delete;

    // Walks the tree under `root` as the coming run will (shuffling it as that run will, so the
    // caller seeds the random order again afterwards) to learn which cases may start early.
    void plan(test_unit_id root);

    // Runs one case, replays its events to the target and returns its elapsed microseconds.
    unsigned long run(test_case const& tc);

    // An interrupt (SIGINT, SIGTERM) stopped the last case run: the run must end.
    bool interrupted() const;

private:
    struct impl;
    std::unique_ptr<impl> m_impl;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
