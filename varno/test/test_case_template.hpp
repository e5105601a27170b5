// Test cases over a list of types: one body, a template on its type parameter, registered as one
// test case per type (a suite named as the declaration, each case named as the declaration with
// its type: "holds_zero<int>", "holds_zero<long>", "holds_zero<std::pair<int, int>>"):
//
//     VARNO_AUTO_TEST_CASE_TEMPLATE(holds_zero, T, int, long, std::pair<int, int>)
//     {
//         VARNO_CHECK(T() == T());
//     }
//
// A type is named as the macro's arguments write it (std::string reads "std::string", not the
// compiler's "std::__cxx11::basic_string<char, ...>"); a list the text cannot be cut into one
// piece per type (a type written with an unbalanced '<') names its types as the compiler does.
#ifndef VARNO_TEST_TEST_CASE_TEMPLATE_HPP
#define VARNO_TEST_TEST_CASE_TEMPLATE_HPP

#include <varno/test/auto_registration.hpp>
#include <varno/test/detail/config.hpp>

#include <string>
#include <typeinfo>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The readable name of a type (demangled where the platform can).
VARNO_TEST_DECL std::string type_name(std::type_info const& type);

// The name of the test case of the `index`-th of `count` types of the declaration `declaration`:
// "declaration<type>", the type as the text `type_list` of the macro's type arguments writes it,
// or as type_name gives it when that text does not cut into `count` types at its outer commas.
VARNO_TEST_DECL std::string typed_case_name(char const* declaration, char const* type_list, std::size_t index,
                                            std::size_t count, std::type_info const& type);

// The set of one typed declaration: `Invoker::template run<T>` for each of Types.
template <typename Invoker, typename... Types> class typed_cases final : public generated_cases {
public:
    typed_cases(void const* tu_key, char const* name, char const* type_list, char const* file,
                std::size_t line) noexcept
        : m_name(name), m_type_list(type_list)
    {
        auto_register_generated_cases(tu_key, name, this, file, line);
    }

    void prepare() override {}
    std::size_t size() const override { return sizeof...(Types); }
    std::string name(std::size_t index) const override
    {
        return typed_case_name(m_name, m_type_list, index, sizeof...(Types), *s_types[index]);
    }
    void run(std::size_t index) const override { s_bodies[index](); }

private:
    static constexpr std::type_info const* s_types[] = {&typeid(Types)...};
    static constexpr void (*s_bodies[])() = {&Invoker::template run<Types>...};

    char const* m_name;
    char const* m_type_list;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// VARNO_AUTO_TEST_CASE_TEMPLATE(name, T, type, type, ...) { body using the type T }
#define VARNO_AUTO_TEST_CASE_TEMPLATE(test_name, type_parameter, ...)                                        \
    template <typename type_parameter> static void VARNO_AUTO_JOIN(varno_typed_case_, test_name)();          \
    namespace {                                                                                              \
    struct VARNO_AUTO_JOIN(varno_typed_invoker_, test_name) {                                                \
        template <typename type_parameter> static void run()                                                 \
        {                                                                                                    \
            VARNO_AUTO_JOIN(varno_typed_case_, test_name)<type_parameter>();                                 \
        }                                                                                                    \
    };                                                                                                       \
    }                                                                                                        \
    static ::varno::unit_test::ut_detail::typed_cases<VARNO_AUTO_JOIN(varno_typed_invoker_, test_name),      \
                                                      __VA_ARGS__>                                           \
        VARNO_AUTO_JOIN(varno_auto_case_, test_name)(VARNO_AUTO_TU_KEY, #test_name,                          \
                                                     VARNO_TEST_PP_STRINGIZE(__VA_ARGS__), __FILE__,         \
                                                     __LINE__);                                              \
    template <typename type_parameter> static void VARNO_AUTO_JOIN(varno_typed_case_, test_name)()

// VARNO_FIXTURE_TEST_CASE_TEMPLATE(name, Fixture, T, type, type, ...) { body }: Fixture is a class
// template; each type's case runs on a fresh Fixture<T> (with its setup() and teardown()), whose
// members the body reaches as this->member, the base being dependent on T.
#define VARNO_FIXTURE_TEST_CASE_TEMPLATE(test_name, fixture, type_parameter, ...)                            \
    namespace {                                                                                              \
    template <typename type_parameter>                                                                       \
    struct VARNO_AUTO_JOIN(varno_fixture_typed_case_, test_name) : public fixture<type_parameter> {          \
        void test_method();                                                                                  \
        VARNO_FIXTURE_HOOKS_()                                                                               \
    };                                                                                                       \
    struct VARNO_AUTO_JOIN(varno_typed_invoker_, test_name) {                                                \
        template <typename type_parameter> static void run()                                                 \
        {                                                                                                    \
            ::varno::unit_test::ut_detail::run_fixture_test_case<                                            \
                VARNO_AUTO_JOIN(varno_fixture_typed_case_, test_name)<type_parameter>>();                    \
        }                                                                                                    \
    };                                                                                                       \
    }                                                                                                        \
    static ::varno::unit_test::ut_detail::typed_cases<VARNO_AUTO_JOIN(varno_typed_invoker_, test_name),      \
                                                      __VA_ARGS__>                                           \
        VARNO_AUTO_JOIN(varno_auto_case_, test_name)(VARNO_AUTO_TU_KEY, #test_name,                          \
                                                     VARNO_TEST_PP_STRINGIZE(__VA_ARGS__), __FILE__,         \
                                                     __LINE__);                                              \
    template <typename type_parameter>                                                                       \
    void VARNO_AUTO_JOIN(varno_fixture_typed_case_, test_name)<type_parameter>::test_method()

#endif
