// Compilation unit of the log forms of operand values.
#include <varno/test/impl/print_log_value.ipp>
