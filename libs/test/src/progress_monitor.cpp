// The progress monitor.
#include <varno/test/impl/progress_monitor.ipp>
