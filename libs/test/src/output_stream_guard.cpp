// Compiles the output stream guard into the library.
#include <varno/test/impl/output_stream_guard.ipp>
