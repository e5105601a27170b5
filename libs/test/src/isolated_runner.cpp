// The isolated run of test cases, each in a process of its own.
#include <varno/test/impl/isolated_runner.ipp>
