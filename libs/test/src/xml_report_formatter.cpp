// Compilation unit of the XML report formatter implementation.
#include <varno/test/impl/xml_report_formatter.ipp>
