// Compilation unit of the build-information texts.
#include <varno/test/impl/build_info.ipp>
