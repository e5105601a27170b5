// Compiles the TAP reporter into the library.
#include <varno/test/impl/tap_reporter.ipp>
