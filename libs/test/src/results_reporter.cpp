// Compilation unit of the results reporter implementation.
#include <varno/test/impl/results_reporter.ipp>
