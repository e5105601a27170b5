// Compiles the fan-out of the run's events into the library.
#include <varno/test/impl/event_fanout.ipp>
