// Compilation unit of the collection of a check's operand texts.
#include <varno/test/impl/operand_texts.ipp>
