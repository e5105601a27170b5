// Compiles the event vocabulary into the library.
#include <varno/test/impl/events.ipp>
