// A small read-only table from key to value, sorted once at construction, with a default value.
#ifndef VARNO_TEST_UTILS_FIXED_MAPPING_HPP
#define VARNO_TEST_UTILS_FIXED_MAPPING_HPP

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace varno {
namespace unit_test {

// Finds values by binary search in a vector of pairs ordered by Compare, which also decides when
// two keys are equal. The constructor peels its arguments off two at a time, keeps the last as the
// default, then sorts. add_pair() only appends, so init() must run again before the next lookup,
// and references returned earlier may no longer be valid.
template <typename Key, typename Value, typename Compare = std::less<Key>> class fixed_mapping {
    using elem_type = std::pair<Key, Value>;

    struct p1 {
        bool operator()(elem_type const& x, Key const& y) const { return Compare()(x.first, y); }
    };
    struct p2 {
        bool operator()(elem_type const& x, elem_type const& y) const { return Compare()(x.first, y.first); }
    };

public:
    // Pairs first (key, value, key, value, ...), the invalid value last; from 0 pairs up.
    template <typename... Args> explicit fixed_mapping(Args const&... args)
    {
        // Two pairs and the default make 5 arguments, and 5 / 2 reserves 2 elements.
        static_assert(sizeof...(Args) % 2 == 1,
                      "fixed_mapping takes key/value pairs and then the invalid value");
        m_map.reserve(sizeof...(Args) / 2);
        take(args...);
        init();
    }

    Value const& operator[](Key const& key) const
    {
        auto it = std::lower_bound(m_map.begin(), m_map.end(), key, p1());
        // lower_bound stops at the first key not less than the wanted one: among 1, 3, 5, a search
        // for 4 stops at 5, and 4 < 5 shows that it is absent.
        if (it == m_map.end() || Compare()(key, it->first))
            return m_invalid_value;
        return it->second;
    }

    void add_pair(Key const& key, Value const& value) { m_map.push_back(elem_type(key, value)); }
    // The sort is not stable, so which of several equal keys a lookup finds is unspecified.
    void init() { std::sort(m_map.begin(), m_map.end(), p2()); }

private:
    template <typename V> void take(V const& invalid_value) { m_invalid_value = Value(invalid_value); }
    template <typename K, typename V, typename... Rest>
    void take(K const& key, V const& value, Rest const&... rest)
    {
        add_pair(Key(key), Value(value));
        take(rest...);
    }

    Value m_invalid_value{};
    std::vector<elem_type> m_map;
};

} // namespace unit_test
} // namespace varno

#endif
