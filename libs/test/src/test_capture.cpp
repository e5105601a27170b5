// Compilation unit of the captured values.
#include <varno/test/impl/test_capture.ipp>
