// A worker process of the isolated run.
#include <varno/test/impl/worker.ipp>
