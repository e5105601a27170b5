// Values generated inside a test case: `auto x = VARNO_GENERATE(1, 2, 3);` runs the rest of the
// body once per value, each run a section path of its own (several generators: every
// combination, in the order they are written). The generators of namespace varno::gen make the
// values: values({...}), range(first, last, step), random(min, max, count), table<T...>({...}).
#ifndef VARNO_TEST_GENERATORS_HPP
#define VARNO_TEST_GENERATORS_HPP

#include <varno/test/framework.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/section.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace varno {
namespace gen {

// A generator: the values a test case runs with, in order. Any class with `size()` and
// `value(i)` (and a `value_type`) serves VARNO_GENERATE as well.
template <typename T> class values_generator {
public:
    using value_type = T;

    values_generator() = default;
    explicit values_generator(std::vector<T> values) : m_values(std::move(values)) {}

    std::size_t size() const { return m_values.size(); }
    T const& value(std::size_t index) const { return m_values[index]; }

private:
    std::vector<T> m_values;
};

// The values as listed.
template <typename T> values_generator<T> values(std::initializer_list<T> list)
{
    return values_generator<T>(std::vector<T>(list));
}

// first, first + step, ... while below `last` (above it for a negative step): [first, last).
template <typename T> values_generator<T> range(T first, T last, T step)
{
    if (step == T(0))
        throw std::invalid_argument("varno::gen::range: the step is zero");
    std::vector<T> out;
    for (T v = first; step > T(0) ? v < last : v > last; v = static_cast<T>(v + step))
        out.push_back(v);
    return values_generator<T>(std::move(out));
}

template <typename T> values_generator<T> range(T first, T last)
{
    return range(first, last, T(1));
}

} // namespace gen
namespace unit_test {
namespace ut_detail {

// A small generator of pseudo-random numbers whose sequence is the same on every platform and
// standard library, so that a seed names the same values everywhere.
inline std::uint64_t split_mix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace ut_detail
} // namespace unit_test
namespace gen {

// `count` numbers drawn from [min, max] (integers) or [min, max) (floating point), the same for
// the same run seed: the seed of a shuffled run (--random), else 0, so that a failing value comes
// back with the same --random.
template <typename T> values_generator<T> random(T min, T max, std::size_t count)
{
    static_assert(std::is_arithmetic<T>::value, "varno::gen::random draws numbers");
    if (max < min)
        throw std::invalid_argument("varno::gen::random: max is below min");
    std::uint64_t state = 0x5641524E4F2D5445ull ^ unit_test::ut_detail::shuffle_seed();
    std::vector<T> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t const r = detail::split_mix(state);
        if constexpr (std::is_floating_point<T>::value) {
            double const unit = static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
            out.push_back(static_cast<T>(min + static_cast<T>(unit * static_cast<double>(max - min))));
        } else {
            std::uint64_t const span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
            std::uint64_t const offset = span == UINT64_MAX ? r : r % (span + 1);
            out.push_back(static_cast<T>(static_cast<std::uint64_t>(min) + offset));
        }
    }
    return values_generator<T>(std::move(out));
}

// Rows of values, each row one value of the test case: auto [in, out] = VARNO_GENERATE(
// varno::gen::table<std::string, int>({{"one", 1}, {"two", 2}}));
template <typename... T> values_generator<std::tuple<T...>> table(std::initializer_list<std::tuple<T...>> rows)
{
    return values_generator<std::tuple<T...>>(std::vector<std::tuple<T...>>(rows));
}

} // namespace gen

namespace unit_test {
namespace ut_detail {

template <typename T, typename = void> struct is_generator : std::false_type {
};
template <typename T>
struct is_generator<T, std::void_t<typename T::value_type, decltype(std::declval<T const&>().size()),
                                   decltype(std::declval<T const&>().value(std::size_t()))>> : std::true_type {
};

template <typename... T> struct is_one_generator : std::false_type {
};
template <typename T> struct is_one_generator<T> : is_generator<std::decay_t<T>> {
};

// VARNO_GENERATE's argument: one generator as it is, or the listed values.
template <typename G, std::enable_if_t<is_generator<std::decay_t<G>>::value, int> = 0> std::decay_t<G> make_generator(G&& g)
{
    return std::forward<G>(g);
}

template <typename... T, std::enable_if_t<!is_one_generator<T...>::value, int> = 0>
gen::values_generator<std::common_type_t<std::decay_t<T>...>> make_generator(T&&... values)
{
    using value_type = std::common_type_t<std::decay_t<T>...>;
    return gen::values_generator<value_type>(std::vector<value_type>{value_type(std::forward<T>(values))...});
}

// A value's name in section paths: as the log shows an operand of its type.
template <typename G> std::string generated_value_name(void const* generator, std::size_t index)
{
    auto const& g = *static_cast<G const*>(generator);
    std::ostringstream out;
    test_tools::tt_detail::print_operand(out, g.value(index));
    return out.str();
}

template <typename G> typename G::value_type generate_at(char const* file, std::size_t line, G const& g)
{
    if (g.size() == 0)
        throw std::invalid_argument("VARNO_GENERATE: the generator has no value");
    std::size_t const index = generated_value_enter(file, line, g.size(), &generated_value_name<G>, &g);
    return g.value(index);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// One value of the list, or of one generator, per run of the rest of the body:
//     auto x = VARNO_GENERATE(1, 2, 3);
//     auto s = VARNO_GENERATE(varno::gen::values<std::string>({"a", "b"}));
#define VARNO_GENERATE(...)                                                                                  \
    ::varno::unit_test::ut_detail::generate_at(__FILE__, __LINE__,                                           \
                                               ::varno::unit_test::ut_detail::make_generator(__VA_ARGS__))

#endif
