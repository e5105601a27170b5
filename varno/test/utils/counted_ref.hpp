// A reference-counted handle of the library's own: the objects that copies share (a callback's
// function object, a check's message) derive from `counted` and are deleted with their last
// handle. The counting is compiled in the library, so that a file that copies and drops handles
// compiles only a null test and a call, where std::shared_ptr would make it compile its whole
// machinery for every type it is used with.
#ifndef VARNO_TEST_UTILS_COUNTED_REF_HPP
#define VARNO_TEST_UTILS_COUNTED_REF_HPP

#include <varno/test/detail/config.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The base of a shared object: the number of handles to it, deleted through the virtual
// destructor when that number falls to zero.
class VARNO_TEST_DECL counted {
public:
    counted() noexcept = default;
    counted(counted const&) = delete;
    counted& operator=(counted const&) = delete;
    virtual ~counted();

private:
    friend class counted_ref;
    // Handles may be copied and dropped on any thread (checks made from a test's own threads).
    long m_holders = 0;
};

class VARNO_TEST_DECL counted_ref {
public:
    counted_ref() noexcept = default;
    // Takes a new object (or null), which is deleted with its last handle.
    explicit counted_ref(counted* object) noexcept : m_object(object)
    {
        if (m_object != nullptr)
            hold(m_object);
    }
    counted_ref(counted_ref const& other) noexcept : m_object(other.m_object)
    {
        if (m_object != nullptr)
            hold(m_object);
    }
    counted_ref& operator=(counted_ref const& other) noexcept
    {
        if (other.m_object != nullptr)
            hold(other.m_object);
        if (m_object != nullptr)
            release(m_object);
        m_object = other.m_object;
        return *this;
    }
    ~counted_ref()
    {
        if (m_object != nullptr)
            release(m_object);
    }

    counted* get() const noexcept { return m_object; }

private:
    static void hold(counted* object) noexcept;
    static void release(counted* object) noexcept;

    counted* m_object = nullptr;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
