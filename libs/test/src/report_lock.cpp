// Compiles the report lock into the library.
#include <varno/test/impl/report_lock.ipp>
