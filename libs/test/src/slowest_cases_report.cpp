// Compilation unit of the slowest-cases section of the report.
#include <varno/test/impl/slowest_cases_report.ipp>
