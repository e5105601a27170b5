// Compiles the selection on the finished test tree into the library.
#include <varno/test/impl/test_tree_selection.ipp>
