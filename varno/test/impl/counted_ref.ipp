// The counting of the library's reference-counted handles.
#ifndef VARNO_TEST_IMPL_COUNTED_REF_IPP
#define VARNO_TEST_IMPL_COUNTED_REF_IPP

#include <varno/test/utils/counted_ref.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

counted::~counted() = default;

void counted_ref::hold(counted* object) noexcept
{
    __atomic_add_fetch(&object->m_holders, 1, __ATOMIC_RELAXED);
}

void counted_ref::release(counted* object) noexcept
{
    // The last handle's release must see every write made through the others before it deletes.
    if (__atomic_sub_fetch(&object->m_holders, 1, __ATOMIC_ACQ_REL) == 0)
        delete object;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
