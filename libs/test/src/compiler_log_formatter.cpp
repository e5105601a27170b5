// Compilation unit of the human-readable log format.
#include <varno/test/impl/compiler_log_formatter.ipp>
