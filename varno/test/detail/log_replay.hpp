// The log's door for formatter calls made in another process: a worker process running test cases
// records the calls its log makes to its formatters, and the run's process hands them to its own
// formatters here, keeping the log's entry state as if the log had made them itself.
//
// A sink is one formatter of the log; the log has one, its own (sink 0). Calls for another sink
// are ignored here.
#ifndef VARNO_TEST_DETAIL_LOG_REPLAY_HPP
#define VARNO_TEST_DETAIL_LOG_REPLAY_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

#include <cstddef>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace log_replay {

// The calls were filtered where they were made; here they are passed on as they come, to one sink
// each. An entry still in progress at that sink is finished first, as a new entry's begin would;
// a value, a context or a finish without an entry in progress is dropped. A sink the run's
// process does not have is ignored.
VARNO_TEST_DECL void entry_start(unsigned sink, log_entry_data const& data,
                                 unit_test_log_formatter::log_entry_types type);
VARNO_TEST_DECL void entry_value(unsigned sink, const_string value);
VARNO_TEST_DECL void entry_context(unsigned sink, log_context_data const& context);
VARNO_TEST_DECL void entry_finish(unsigned sink);
VARNO_TEST_DECL void log_exception(unsigned sink, log_checkpoint_data const& checkpoint,
                                   const_string explanation);
// A section entered (start) or left on a run of the case's body.
VARNO_TEST_DECL void section_event(unsigned sink, section_info const& section, bool start);

// In a worker: called with every checkpoint the test code sets, so that an error the run's
// process reports for the case (its worker died) names the last one.
using checkpoint_recorder = void (*)(log_checkpoint_data const& checkpoint);
// The library's own; not exported.
extern checkpoint_recorder s_checkpoint_recorder;
// In the run's process: the checkpoint the case's worker set last.
VARNO_TEST_DECL void set_checkpoint(log_checkpoint_data const& checkpoint);

// Writes out what the log's streams hold, so that a process made by fork does not write it again.
VARNO_TEST_DECL void flush_streams();

// The number of sinks: the log's formatter.
VARNO_TEST_DECL std::size_t sink_count();

// In a worker: every sink's formatter replaced by the recorder given for it
// (recorders[0] is owned by the log from now on; the others by the caller), and the log started
// from no entry and no checkpoint, whatever the parent was doing when the process was made.
VARNO_TEST_DECL void record_instead(std::vector<unit_test_log_formatter*> const& recorders);

} // namespace log_replay
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
