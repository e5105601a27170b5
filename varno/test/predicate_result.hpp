// The outcome of a check: a truth value with an optional explanatory message.
#ifndef VARNO_TEST_PREDICATE_RESULT_HPP
#define VARNO_TEST_PREDICATE_RESULT_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/class_properties.hpp>
#include <varno/test/utils/counted_ref.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>

namespace varno {
namespace test_tools {

using unit_test::const_string;

class VARNO_TEST_DECL predicate_result {
public:
    predicate_result(bool pv) : p_predicate_value(pv) {}

    bool operator!() const { return !p_predicate_value; }
    void operator=(bool pv) { p_predicate_value.value = pv; }

    struct value_property : unit_test::readonly_property<bool> {
        explicit value_property(bool v) : unit_test::readonly_property<bool>(v) {}
        value_property(value_property const&) = default;
        friend class predicate_result;

    private:
        // Only the result itself may assign (and so copy a result into another).
        value_property& operator=(value_property const&) = default;
    };
    value_property p_predicate_value;

    bool has_empty_message() const { return m_message.get() == nullptr; }
    // The message, made on first use (compiled in the library: only a failing check explains itself).
    wrap_stringstream& message();
    // The message text, valid until the message is written again or released.
    const_string message() const;

private:
    // The message stream, shared by the copies of one result (made in the library).
    struct message_block;
    unit_test::ut_detail::counted_ref m_message;
};

} // namespace test_tools

namespace unit_test {
namespace ut_detail {
// The assertion engine's internals speak of it by its short name.
using test_tools::predicate_result;
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
