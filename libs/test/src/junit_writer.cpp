// Compiles the JUnit report writer into the library.
#include <varno/test/impl/junit_writer.ipp>
