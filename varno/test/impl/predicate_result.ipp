// The explanatory message of a check's outcome, made when first asked for.
#ifndef VARNO_TEST_IMPL_PREDICATE_RESULT_IPP
#define VARNO_TEST_IMPL_PREDICATE_RESULT_IPP

#include <varno/test/predicate_result.hpp>

#include <memory>

namespace varno {
namespace test_tools {

wrap_stringstream& predicate_result::message()
{
    if (!m_message)
        m_message = std::make_shared<wrap_stringstream>();
    return *m_message;
}

const_string predicate_result::message() const
{
    return !m_message ? const_string() : const_string(m_message->str());
}

} // namespace test_tools
} // namespace varno

#endif
