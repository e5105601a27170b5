// Compilation unit of the terminal colours.
#include <varno/test/impl/colour.ipp>
