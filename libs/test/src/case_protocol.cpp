// The messages between a test case's own process and the run's process.
#include <varno/test/impl/case_protocol.ipp>
