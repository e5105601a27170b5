// Compiles the paths of units for the reporters into the library.
#include <varno/test/impl/unit_paths.ipp>
