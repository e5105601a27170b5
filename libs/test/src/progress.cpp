// The text progress bar.
#include <varno/test/impl/progress.ipp>
