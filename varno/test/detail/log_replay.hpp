// The log's door for the entries a worker process wrote: a worker running test cases records the
// calls its log makes to its formatter for entries, and the run's process hands them to its own
// formatter here, keeping the log's entry state as if the log had made them itself. (The rest of
// what the log writes for a case, its caught errors and sections, it writes from the case's
// events, as in a serial run.)
#ifndef VARNO_TEST_DETAIL_LOG_REPLAY_HPP
#define VARNO_TEST_DETAIL_LOG_REPLAY_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace log_replay {

// The calls were filtered where they were made; here they are passed on as they come. An entry
// still in progress is finished first, as a new entry's begin would; a value, a context or a
// finish without an entry in progress is dropped.
VARNO_TEST_DECL void entry_start(log_entry_data const& data, unit_test_log_formatter::log_entry_types type);
VARNO_TEST_DECL void entry_value(const_string value);
VARNO_TEST_DECL void entry_context(log_context_data const& context);
VARNO_TEST_DECL void entry_finish();

// In a worker: called with every checkpoint the test code sets, so that the run's process names
// the last one with a caught error, or with an error it reports for the case (its worker died).
using checkpoint_recorder = void (*)(log_checkpoint_data const& checkpoint);
// The library's own; not exported.
extern checkpoint_recorder s_checkpoint_recorder;
// In the run's process: the checkpoint the case's worker set last.
VARNO_TEST_DECL void set_checkpoint(log_checkpoint_data const& checkpoint);

// Writes out what the log's stream holds, so that a process made by fork does not write it again.
VARNO_TEST_DECL void flush_streams();

// In a worker: the log's formatter replaced by the recorder (owned by the log from now on), and
// the log started from no entry and no checkpoint, whatever the parent was doing when the process
// was made.
VARNO_TEST_DECL void record_instead(unit_test_log_formatter* recorder);

} // namespace log_replay
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
