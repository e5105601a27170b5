// Compiles the framework registry, run loop and initialisation into the library.
#include <varno/test/impl/framework.ipp>
