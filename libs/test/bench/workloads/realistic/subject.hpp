// The code under test of the realistic workload: a few small utilities of the kind a real test
// file exercises (text, numbers, a container class), the same for every framework's version.
#ifndef BENCH_REALISTIC_SUBJECT_HPP
#define BENCH_REALISTIC_SUBJECT_HPP

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace subject {

// Small text and number helpers and a stack with a fixed limit, which report misuse by throwing
// standard exceptions. word_counts builds on split and drops the empty parts that split keeps. In
// split, each separator closes a part and the end of the text closes the last one, so ",x," gives
// "", "x" and "", and an empty text gives one empty part.
inline std::vector<std::string> split(std::string const& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

inline std::string trim(std::string const& text)
{
    auto const first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    auto const last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

inline std::string upper(std::string text)
{
    // std::toupper is defined only for unsigned char values and EOF, so the parameter type
    // converts negative chars first.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

inline int parse_int(std::string const& text)
{
    if (text.empty())
        throw std::invalid_argument("empty");
    std::size_t used = 0;
    int const value = std::stoi(text, &used);
    // std::stoi stops at the first character it cannot use: "12x" gives 12 with used at 2, short
    // of the size 3.
    if (used != text.size())
        throw std::invalid_argument("trailing characters: " + text);
    return value;
}

template <class T>
T mean(std::vector<T> const& values)
{
    if (values.empty())
        throw std::domain_error("mean of nothing");
    T sum = T();
    for (T const& v : values)
        sum += v;
    // Converting the size to T keeps the division in T; an unsigned size would turn a negative int
    // sum into a huge value.
    return sum / static_cast<T>(values.size());
}

template <class T>
class bounded_stack {
public:
    explicit bounded_stack(std::size_t capacity) : m_capacity(capacity) {}
    void push(T const& value)
    {
        if (m_items.size() == m_capacity)
            throw std::length_error("stack full");
        m_items.push_back(value);
    }
    T pop()
    {
        if (m_items.empty())
            throw std::out_of_range("stack empty");
        // Copied first, because pop_back destroys the element that back() refers to.
        T value = m_items.back();
        m_items.pop_back();
        return value;
    }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    std::vector<T> const& items() const { return m_items; }

private:
    std::size_t m_capacity;
    std::vector<T> m_items;
};

inline std::map<std::string, int> word_counts(std::string const& text)
{
    std::map<std::string, int> counts;
    for (std::string const& word : split(text, ' '))
        if (!word.empty())
            ++counts[word];
    return counts;
}

} // namespace subject

#endif
