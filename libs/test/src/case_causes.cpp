// Why a case's worker ended before the case did.
#include <varno/test/impl/case_causes.ipp>
