// Compilation unit of the HTML page of a run.
#include <varno/test/impl/html_report_writer.ipp>
