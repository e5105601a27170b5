// Compiles the texts shared by the log and report formats into the library.
#include <varno/test/impl/output_helpers.ipp>
