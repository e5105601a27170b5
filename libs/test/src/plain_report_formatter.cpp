// Compilation unit of the plain report formatter implementation.
#include <varno/test/impl/plain_report_formatter.ipp>
