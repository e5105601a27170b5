// Compilation unit of the assertion forms' library parts.
#include <varno/test/impl/assertion_macros.ipp>
