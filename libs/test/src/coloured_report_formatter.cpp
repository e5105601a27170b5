// Compilation unit of the report format for a terminal.
#include <varno/test/impl/coloured_report_formatter.ipp>
