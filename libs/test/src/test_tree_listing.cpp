// Compiles the test tree listing into the library.
#include <varno/test/impl/test_tree_listing.ipp>
