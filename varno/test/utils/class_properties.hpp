// Data members that everybody may read and only their owner (or its named writers) may write.
#ifndef VARNO_TEST_UTILS_CLASS_PROPERTIES_HPP
#define VARNO_TEST_UTILS_CLASS_PROPERTIES_HPP

#include <iosfwd>

namespace varno {
namespace unit_test {

namespace ut_detail {
// Keeps a parameter out of template argument deduction, so that a property compares with
// anything convertible to its value type (a std::string property with a literal, say).
template <typename T> struct property_value {
    using type = T;
};
} // namespace ut_detail

template <typename T> class class_property {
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

template <typename T> inline std::ostream& operator<<(std::ostream& os, class_property<T> const& p)
{
    return os << p.get();
}

template <typename T>
inline bool operator==(class_property<T> const& p, typename ut_detail::property_value<T>::type const& v)
{
    return p.get() == v;
}
template <typename T>
inline bool operator==(typename ut_detail::property_value<T>::type const& v, class_property<T> const& p)
{
    return p.get() == v;
}
template <typename T>
inline bool operator!=(class_property<T> const& p, typename ut_detail::property_value<T>::type const& v)
{
    return !(p.get() == v);
}
template <typename T>
inline bool operator!=(typename ut_detail::property_value<T>::type const& v, class_property<T> const& p)
{
    return !(p.get() == v);
}
template <typename T> inline bool operator==(class_property<T> const& a, class_property<T> const& b)
{
    return a.get() == b.get();
}
template <typename T> inline bool operator!=(class_property<T> const& a, class_property<T> const& b)
{
    return !(a.get() == b.get());
}

// Readable by all, assignable by nobody from outside. An owner declares the member through a
// struct nested in itself, derived from this template, that befriends exactly the classes allowed
// to write `value`. Assignment is protected so that no outsider can overwrite the value with a
// whole other property either; only such a nested struct (and so its owner) keeps copy assignment.
template <typename T> class readonly_property : public class_property<T> {
public:
    readonly_property() = default;
    explicit readonly_property(T const& v) : class_property<T>(v) {}
    readonly_property(readonly_property const&) = default;

    T const* operator->() const { return &this->value; }

protected:
    readonly_property& operator=(readonly_property const&) = default;
};

template <typename T> class readwrite_property : public class_property<T> {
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
};

} // namespace unit_test
} // namespace varno

#endif
