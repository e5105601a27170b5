// Data-driven test cases: one body run on every sample of a dataset, registered as one test case
// per sample (a suite named as the declaration, its cases named as the declaration with the
// sample's position: "parses_numbers_0", "parses_numbers_1", ...), each with its sample shown with
// its failures:
//
//     VARNO_DATA_TEST_CASE(parses_numbers, text, {"1", "22", "333"}) { VARNO_CHECK(parse(text)); }
//     VARNO_DATA_TEST_CASE(sums, row, varno::data::zip(lefts, rights)) { auto [a, b] = row; ... }
//
// A dataset is a braced list, any range (a container, an array), or several ranges zipped
// (`zip`: the i-th elements together, as long as the shortest) or crossed (`cross`: every
// combination, the last range varying fastest); their samples are std::tuple values. The
// dataset is made when the test tree is built, not at static initialisation.
#ifndef VARNO_TEST_DATA_TEST_CASE_HPP
#define VARNO_TEST_DATA_TEST_CASE_HPP

#include <varno/test/auto_registration.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/test_context.hpp>

#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace varno {
namespace data {

// The samples of a dataset, copied into a vector.
template <typename T> std::vector<T> samples(std::initializer_list<T> list)
{
    return std::vector<T>(list);
}

// A dataset made as a vector (zip and cross make one) is taken as it is, so that a file compiles no
// second copy of it.
template <typename T> std::vector<T> samples(std::vector<T> made)
{
    return made;
}

template <typename Range> auto samples(Range const& range)
{
    using std::begin;
    using std::end;
    using value_type = std::decay_t<decltype(*begin(range))>;
    return std::vector<value_type>(begin(range), end(range));
}

template <typename T, std::size_t N> std::vector<T> samples(T const (&array)[N])
{
    return std::vector<T>(array, array + N);
}

} // namespace data
namespace unit_test {
namespace ut_detail {

template <typename Range>
using element_of = std::decay_t<decltype(*std::begin(std::declval<Range const&>()))>;

// How many elements a range has, walked once (a range of any iterators will do).
template <typename Range> std::size_t count_elements(Range const& range)
{
    std::size_t count = 0;
    for (auto it = std::begin(range), end = std::end(range); it != end; ++it)
        ++count;
    return count;
}

// Appends `size` tuples of the elements the iterators reach together, stepping all of them at once.
template <typename Result, typename... Iters> void zip_into(Result& result, std::size_t size, Iters... its)
{
    for (std::size_t i = 0; i < size; ++i) {
        result.emplace_back(*its...);
        (++its, ...);
    }
}

} // namespace ut_detail
} // namespace unit_test
namespace data {

// The i-th elements of every range, as tuples, for as many samples as the shortest range has.
template <typename... Ranges>
std::vector<std::tuple<detail::element_of<Ranges>...>> zip(Ranges const&... ranges)
{
    std::vector<std::tuple<detail::element_of<Ranges>...>> result;
    if constexpr (sizeof...(Ranges) > 0) {
        std::size_t size = static_cast<std::size_t>(-1);
        ((size = std::min(size, detail::count_elements(ranges))), ...);
        result.reserve(size);
        detail::zip_into(result, size, std::begin(ranges)...);
    }
    return result;
}

// Every combination of one element of each range, as tuples; the last range varies fastest.
template <typename First> std::vector<std::tuple<detail::element_of<First>>> cross(First const& first)
{
    std::vector<std::tuple<detail::element_of<First>>> result;
    for (auto const& element : first)
        result.emplace_back(element);
    return result;
}

template <typename First, typename... Rest>
std::vector<std::tuple<detail::element_of<First>, detail::element_of<Rest>...>> cross(First const& first,
                                                                                      Rest const&... rest)
{
    auto const tails = cross(rest...);
    std::vector<std::tuple<detail::element_of<First>, detail::element_of<Rest>...>> result;
    for (auto const& element : first)
        for (auto const& tail : tails)
            result.push_back(std::tuple_cat(std::make_tuple(element), tail));
    return result;
}

} // namespace data

namespace unit_test {
namespace ut_detail {

// The set of one data-driven declaration: its samples, made when the tree is built.
template <typename Samples> class data_cases final : public generated_cases {
public:
    using sample_type = typename Samples::value_type;
    using body_type = void (*)(sample_type const&);

    data_cases(void const* tu_key, char const* name, Samples (*make)(), body_type body,
               char const* sample_name, char const* file, std::size_t line) noexcept
        : m_name(name), m_make(make), m_body(body), m_sample_name(sample_name), m_file(file), m_line(line)
    {
        auto_register_generated_cases(tu_key, name, this, file, line);
    }

    void prepare() override { m_samples = m_make(); }
    std::size_t size() const override { return m_samples.size(); }
    std::string name(std::size_t index) const override
    {
        return std::string(m_name) + '_' + std::to_string(index);
    }

    // The sample is shown with every failure of the body as "name = value", the value as a
    // check shows an operand: strings quoted and escaped, tuples in braces, a type of the program
    // with its operator<< or print_log_value.
    void run(std::size_t index) const override
    {
        sample_in_context const shown{m_sample_name, &m_samples[index]};
        context_frame const frame(&write_shown, &shown, m_file, m_line);
        m_body(m_samples[index]);
    }

private:
    struct sample_in_context {
        char const* name;
        sample_type const* value;
    };

    static void write_shown(std::ostream& output, void const* state)
    {
        auto const& shown = *static_cast<sample_in_context const*>(state);
        output << shown.name << " = ";
        test_tools::tt_detail::print_value_clean(output, *shown.value);
    }

    char const* m_name;
    Samples (*m_make)();
    body_type m_body;
    char const* m_sample_name;
    char const* m_file;
    std::size_t m_line;
    Samples m_samples;
};

template <typename Samples>
data_cases(void const*, char const*, Samples (*)(), void (*)(typename Samples::value_type const&),
           char const*, char const*, std::size_t) -> data_cases<Samples>;

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// VARNO_DATA_TEST_CASE(name, sample, dataset) { body using sample }
#define VARNO_DATA_TEST_CASE(test_name, sample, ...)                                                         \
    static auto VARNO_AUTO_JOIN(varno_data_samples_, test_name)()                                            \
    {                                                                                                        \
        return ::varno::data::samples(__VA_ARGS__);                                                          \
    }                                                                                                        \
    static void VARNO_AUTO_JOIN(varno_data_case_, test_name)(                                                \
        decltype(VARNO_AUTO_JOIN(varno_data_samples_, test_name)())::value_type const& sample);              \
    static ::varno::unit_test::ut_detail::data_cases VARNO_AUTO_JOIN(varno_auto_case_, test_name)(           \
        VARNO_AUTO_TU_KEY, #test_name, &VARNO_AUTO_JOIN(varno_data_samples_, test_name),                     \
        &VARNO_AUTO_JOIN(varno_data_case_, test_name), #sample, __FILE__, __LINE__);                         \
    static void VARNO_AUTO_JOIN(varno_data_case_, test_name)(                                                \
        [[maybe_unused]] decltype(VARNO_AUTO_JOIN(varno_data_samples_, test_name)())::value_type const& sample)

// VARNO_FIXTURE_DATA_TEST_CASE(name, Fixture, sample, dataset) { body }: each sample's case runs
// on a fresh Fixture (with its setup() and teardown()), whose members the body uses directly; a
// Fixture constructible from the sample is constructed from it.
#define VARNO_FIXTURE_DATA_TEST_CASE(test_name, fixture, sample, ...)                                        \
    static auto VARNO_AUTO_JOIN(varno_data_samples_, test_name)()                                            \
    {                                                                                                        \
        return ::varno::data::samples(__VA_ARGS__);                                                          \
    }                                                                                                        \
    namespace {                                                                                              \
    struct VARNO_AUTO_JOIN(varno_fixture_data_case_, test_name) : public fixture {                           \
        using fixture::fixture;                                                                              \
        using varno_sample_type = decltype(VARNO_AUTO_JOIN(varno_data_samples_, test_name)())::value_type;   \
        void test_method(varno_sample_type const& sample);                                                   \
        VARNO_FIXTURE_HOOKS_()                                                                               \
    };                                                                                                       \
    }                                                                                                        \
    static ::varno::unit_test::ut_detail::data_cases VARNO_AUTO_JOIN(varno_auto_case_, test_name)(           \
        VARNO_AUTO_TU_KEY, #test_name, &VARNO_AUTO_JOIN(varno_data_samples_, test_name),                     \
        &::varno::unit_test::ut_detail::run_fixture_data_case<                                               \
            VARNO_AUTO_JOIN(varno_fixture_data_case_, test_name),                                            \
            VARNO_AUTO_JOIN(varno_fixture_data_case_, test_name)::varno_sample_type>,                        \
        #sample, __FILE__, __LINE__);                                                                        \
    void VARNO_AUTO_JOIN(varno_fixture_data_case_, test_name)::test_method(                                  \
        [[maybe_unused]] varno_sample_type const& sample)

#endif
