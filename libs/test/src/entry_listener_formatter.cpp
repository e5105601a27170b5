// Compilation unit of the base of the library's entry listeners.
#include <varno/test/impl/entry_listener_formatter.ipp>
