// Compilation unit of the matchers.
#include <varno/test/impl/matchers.ipp>
