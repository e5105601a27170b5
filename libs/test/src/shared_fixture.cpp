// Compiles suite and global fixtures into the library.
#include <varno/test/impl/shared_fixture.ipp>
