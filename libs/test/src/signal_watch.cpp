// Compiles the signal watch into the library.
#include <varno/test/impl/signal_watch.ipp>
