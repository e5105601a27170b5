// Compilation unit of the assertion engine.
#include <varno/test/impl/test_tools.ipp>
