// Compiles the watch over the children that test bodies fork into the library.
#include <varno/test/impl/body_forks.ipp>
