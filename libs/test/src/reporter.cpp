// Compiles the table of reporters and their registry into the library.
#include <varno/test/impl/reporter.ipp>
