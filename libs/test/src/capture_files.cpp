// The files that take a worker's standard output and error.
#include <varno/test/impl/capture_files.ipp>
