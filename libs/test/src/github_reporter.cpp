// Compiles the GitHub Actions reporter into the library.
#include <varno/test/impl/github_reporter.ipp>
