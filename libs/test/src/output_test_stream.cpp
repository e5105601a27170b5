// Compilation unit of the output test stream.
#include <varno/test/impl/output_test_stream.ipp>
