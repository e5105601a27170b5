// Compiles the JSON string writer into the library.
#include <varno/test/impl/json_text.ipp>
