// Compilation unit of the context of failures.
#include <varno/test/impl/test_context.ipp>
