// Compilation unit of the run-time skip of a test case.
#include <varno/test/impl/test_case_skip.ipp>
