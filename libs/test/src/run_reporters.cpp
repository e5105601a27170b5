// Compiles the reporters of one run into the library.
#include <varno/test/impl/run_reporters.ipp>
