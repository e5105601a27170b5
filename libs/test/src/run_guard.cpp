// Compiles the run guard (interrupts, premature exits) into the library.
#include <varno/test/impl/run_guard.ipp>
