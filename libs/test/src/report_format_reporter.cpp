// Compiles the report formats as reporters into the library.
#include <varno/test/impl/report_format_reporter.ipp>
