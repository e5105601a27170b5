// One lazily created, process-lifetime instance per service class.
#ifndef VARNO_TEST_UTILS_TRIVIAL_SINGLETON_HPP
#define VARNO_TEST_UTILS_TRIVIAL_SINGLETON_HPP

namespace varno {
namespace unit_test {

template <typename Derived>
class singleton {
public:
    static Derived& instance()
    {
        static Derived the_inst;
        return the_inst;
    }

    singleton(singleton const&) = delete;
    singleton& operator=(singleton const&) = delete;

protected:
    singleton() = default;
    ~singleton() = default;
};

} // namespace unit_test
} // namespace varno

#endif
