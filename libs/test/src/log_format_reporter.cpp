// Compiles the log formats as reporters into the library.
#include <varno/test/impl/log_format_reporter.ipp>
