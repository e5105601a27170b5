// Compilation unit of the log format for a terminal.
#include <varno/test/impl/coloured_log_formatter.ipp>
