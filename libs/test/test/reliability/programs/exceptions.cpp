// Test bodies that throw: values of built-in and library types, a user class, and for every
// standard exception class a user class derived from it, which is reported under the nearest
// base the monitor knows. One case throws a message far longer than the monitor's buffer.
#define VARNO_AUTO_TEST_MAIN "exceptions"
#include <varno/test/unit_test.hpp>

#include <functional>
#include <future>
#include <ios>
#include <new>
#include <ostream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>

namespace {

struct user_class {
    int value;
};

// A user class derived from a standard exception that takes a message.
template <typename Standard> struct with_message : Standard {
    with_message() : Standard("a user class's message") {}
};

// A user class derived from a standard exception without a message of its own.
template <typename Standard> struct without_message : Standard {
    char const* what() const noexcept override { return "a user class's own text"; }
};

// A value whose output operator throws, as a user's may: only a failed check prints it.
struct unprintable {
    bool operator==(unprintable const&) const { return false; }
};

std::ostream& operator<<(std::ostream&, unprintable const&)
{
    throw std::runtime_error("printing failed");
}

} // namespace

VARNO_AUTO_TEST_SUITE(values)

VARNO_AUTO_TEST_CASE(int_42)
{
    throw 42;
}

VARNO_AUTO_TEST_CASE(string_literal)
{
    throw "oops";
}

VARNO_AUTO_TEST_CASE(std_string)
{
    throw std::string("text");
}

VARNO_AUTO_TEST_CASE(std_string_with_nul)
{
    throw std::string("before\0after", 12);
}

VARNO_AUTO_TEST_CASE(user_class_value)
{
    throw user_class{7};
}

VARNO_AUTO_TEST_CASE(null_c_string)
{
    throw static_cast<char const*>(nullptr);
}

VARNO_AUTO_TEST_CASE(long_message)
{
    throw std::runtime_error(std::string(1 << 20, 'x'));
}

VARNO_AUTO_TEST_CASE(run_goes_on)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(derived)

VARNO_AUTO_TEST_CASE(from_bad_alloc)
{
    throw without_message<std::bad_alloc>();
}
VARNO_AUTO_TEST_CASE(from_bad_cast)
{
    throw without_message<std::bad_cast>();
}
VARNO_AUTO_TEST_CASE(from_bad_typeid)
{
    throw without_message<std::bad_typeid>();
}
VARNO_AUTO_TEST_CASE(from_bad_exception)
{
    throw without_message<std::bad_exception>();
}
VARNO_AUTO_TEST_CASE(from_domain_error)
{
    throw with_message<std::domain_error>();
}
VARNO_AUTO_TEST_CASE(from_invalid_argument)
{
    throw with_message<std::invalid_argument>();
}
VARNO_AUTO_TEST_CASE(from_length_error)
{
    throw with_message<std::length_error>();
}
VARNO_AUTO_TEST_CASE(from_out_of_range)
{
    throw with_message<std::out_of_range>();
}
VARNO_AUTO_TEST_CASE(from_range_error)
{
    throw with_message<std::range_error>();
}
VARNO_AUTO_TEST_CASE(from_overflow_error)
{
    throw with_message<std::overflow_error>();
}
VARNO_AUTO_TEST_CASE(from_underflow_error)
{
    throw with_message<std::underflow_error>();
}
VARNO_AUTO_TEST_CASE(from_logic_error)
{
    throw with_message<std::logic_error>();
}
VARNO_AUTO_TEST_CASE(from_runtime_error)
{
    throw with_message<std::runtime_error>();
}
VARNO_AUTO_TEST_CASE(from_exception)
{
    throw without_message<std::exception>();
}

VARNO_AUTO_TEST_SUITE_END()

// Standard exceptions outside the monitor's table, each reported under its nearest listed base.
VARNO_AUTO_TEST_SUITE(unlisted_standard)

VARNO_AUTO_TEST_CASE(bad_array_new_length)
{
    throw std::bad_array_new_length();
}
VARNO_AUTO_TEST_CASE(bad_function_call)
{
    std::function<void()> empty;
    empty();
}
VARNO_AUTO_TEST_CASE(bad_optional_access)
{
    std::optional<int> empty;
    VARNO_CHECK(empty.value() == 0);
}
VARNO_AUTO_TEST_CASE(bad_variant_access)
{
    std::variant<int, long> v = 1;
    VARNO_CHECK(std::get<long>(v) == 0);
}
VARNO_AUTO_TEST_CASE(future_error)
{
    throw std::future_error(std::future_errc::no_state);
}
VARNO_AUTO_TEST_CASE(system_error)
{
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), "the call");
}
VARNO_AUTO_TEST_CASE(ios_base_failure)
{
    throw std::ios_base::failure("the stream");
}

VARNO_AUTO_TEST_SUITE_END()

// The log must not be left inside an entry when composing it throws.
VARNO_AUTO_TEST_SUITE(while_logging)

VARNO_AUTO_TEST_CASE(throwing_operand)
{
    VARNO_CHECK_EQUAL(unprintable{}, unprintable{});
}
VARNO_AUTO_TEST_CASE(throwing_message)
{
    VARNO_CHECK_MESSAGE(false, "the value " << unprintable{});
}
VARNO_AUTO_TEST_CASE(passing_check_prints_nothing)
{
    VARNO_CHECK_MESSAGE(true, "the value " << unprintable{});
}
VARNO_AUTO_TEST_CASE(log_goes_on)
{
    VARNO_ERROR("an entry after the throwing ones");
}

VARNO_AUTO_TEST_SUITE_END()
