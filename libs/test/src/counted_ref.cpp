// Compiles the counting of the reference-counted handles into the library.
#include <varno/test/impl/counted_ref.ipp>
