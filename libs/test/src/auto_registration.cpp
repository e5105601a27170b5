// Auto-registration of test cases and suites.
#include <varno/test/impl/auto_registration.ipp>
