// Compiles the results collector into the library.
#include <varno/test/impl/results_collector.ipp>
