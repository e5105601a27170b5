// Compiles the JSON Lines reporter into the library.
#include <varno/test/impl/json_reporter.ipp>
