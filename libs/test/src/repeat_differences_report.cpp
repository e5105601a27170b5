// Compiles the report of results that differed between repeats into the library.
#include <varno/test/impl/repeat_differences_report.ipp>
