// Compilation unit of the XML log format.
#include <varno/test/impl/xml_log_formatter.ipp>
