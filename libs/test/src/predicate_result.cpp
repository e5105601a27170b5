// Compilation unit of a check's outcome and its message.
#include <varno/test/impl/predicate_result.ipp>
