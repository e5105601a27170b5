// Compilation unit of the readable wall times.
#include <varno/test/impl/readable_duration.ipp>
