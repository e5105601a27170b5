// Compiles the stop in a debugger at a failed check into the library.
#include <varno/test/impl/debugger_break.ipp>
