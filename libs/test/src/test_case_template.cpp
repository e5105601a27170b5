// Compilation unit of the test cases over a list of types.
#include <varno/test/impl/test_case_template.ipp>
