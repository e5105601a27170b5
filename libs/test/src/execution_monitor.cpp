// Compilation unit of the execution monitor.
#include <varno/test/impl/execution_monitor.ipp>
