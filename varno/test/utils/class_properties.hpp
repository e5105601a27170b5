// Data members that everybody may read and only their owner (or its named writers) may write.
#ifndef VARNO_TEST_UTILS_CLASS_PROPERTIES_HPP
#define VARNO_TEST_UTILS_CLASS_PROPERTIES_HPP

#include <ostream>
#include <utility>

namespace varno {
namespace unit_test {

template <typename T>
class class_property {
public:
    class_property() : value() {}
    explicit class_property(T const& v) : value(v) {}

    operator T const&() const { return value; }
    T const& get() const { return value; }
    bool operator!() const { return !value; }
    T const* operator&() const { return &value; }

protected:
    T value;
};

template <typename T>
inline std::ostream& operator<<(std::ostream& os, class_property<T> const& p)
{
    return os << p.get();
}

template <typename T>
inline bool operator==(class_property<T> const& p, T const& v) { return p.get() == v; }
template <typename T>
inline bool operator==(T const& v, class_property<T> const& p) { return p.get() == v; }
template <typename T>
inline bool operator!=(class_property<T> const& p, T const& v) { return !(p.get() == v); }
template <typename T>
inline bool operator!=(T const& v, class_property<T> const& p) { return !(p.get() == v); }
template <typename T>
inline bool operator==(class_property<T> const& a, class_property<T> const& b) { return a.get() == b.get(); }
template <typename T>
inline bool operator!=(class_property<T> const& a, class_property<T> const& b) { return !(a.get() == b.get()); }

// Readable by all. An owner declares the member through a struct nested in itself, derived from
// this template, that befriends exactly the classes allowed to assign `value`; nobody else can.
template <typename T>
class readonly_property : public class_property<T> {
public:
    readonly_property() = default;
    explicit readonly_property(T const& v) : class_property<T>(v) {}

    T const* operator->() const { return &this->value; }
};

template <typename T>
class readwrite_property : public class_property<T> {
public:
    readwrite_property() = default;
    explicit readwrite_property(T const& v) : class_property<T>(v) {}

    void set(T const& v) { this->value = v; }
    T* operator->() { return &this->value; }
    T const* operator->() const { return &this->value; }
    readwrite_property& operator=(T const& v)
    {
        this->value = v;
        return *this;
    }
    T& value_ref() { return this->value; }
};

} // namespace unit_test
} // namespace varno

#endif
