// The slots of the isolated run and the worker processes in them.
#include <varno/test/impl/worker_slots.ipp>
