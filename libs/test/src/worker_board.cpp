// The memory a worker shares with the run's process: its board and the ring of its messages.
#include <varno/test/impl/worker_board.ipp>
