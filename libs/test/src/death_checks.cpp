// Compilation unit of the death checks.
#include <varno/test/impl/death_checks.ipp>
