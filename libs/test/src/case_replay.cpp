// The replay of a case run in a worker, through the run's fan-out.
#include <varno/test/impl/case_replay.ipp>
