// The explanatory message of a check's outcome, made when first asked for.
#ifndef VARNO_TEST_IMPL_PREDICATE_RESULT_IPP
#define VARNO_TEST_IMPL_PREDICATE_RESULT_IPP

#include <varno/test/predicate_result.hpp>

namespace varno {
namespace test_tools {

struct predicate_result::message_block : unit_test::ut_detail::counted {
    wrap_stringstream stream;
};

wrap_stringstream& predicate_result::message()
{
    if (m_message.get() == nullptr)
        m_message = unit_test::ut_detail::counted_ref(new message_block);
    return static_cast<message_block*>(m_message.get())->stream;
}

const_string predicate_result::message() const
{
    return m_message.get() == nullptr ? const_string()
                                      : const_string(static_cast<message_block*>(m_message.get())->stream.str());
}

} // namespace test_tools
} // namespace varno

#endif
