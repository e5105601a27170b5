// What the isolated run takes from a worker process.
#include <varno/test/impl/worker_results.ipp>
