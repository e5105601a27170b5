// Compilation unit of the XML escaping helpers.
#include <varno/test/impl/xml_printer.ipp>
