// Compiles the run results model into the library.
#include <varno/test/impl/run_results.ipp>
