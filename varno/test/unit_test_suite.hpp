// The test tree: test units, cases and suites, their dependencies, and the depth-first walk.
#ifndef VARNO_TEST_UNIT_TEST_SUITE_HPP
#define VARNO_TEST_UNIT_TEST_SUITE_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/callback.hpp>
#include <varno/test/utils/class_properties.hpp>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace varno {
namespace unit_test {

namespace framework {
class framework_impl_access;
}
namespace ut_detail {
class test_tree_selection;
}

class VARNO_TEST_DECL test_unit {
public:
    test_unit(const_string name, test_unit_type t);

    void depends_on(test_unit* tu);
    bool check_dependencies() const;
    // Whether the unit runs only after others have passed (a run that starts cases early asks).
    bool has_dependencies() const;

    readonly_property<test_unit_type> p_type;
    readonly_property<const_string> p_type_name;

    // Written by the framework's registry alone.
    struct id_property : readonly_property<test_unit_id> {
        id_property() : readonly_property<test_unit_id>(INV_TEST_UNIT_ID) {}
        friend class framework::framework_impl_access;
    };
    id_property p_id;

    readwrite_property<std::string> p_name;
    readwrite_property<unsigned int> p_timeout;
    readwrite_property<counter_t> p_expected_failures;
    // Where the unit was declared, when known (auto-registration knows it): a file name that
    // lives as long as the program, and its line; empty and 0 otherwise. Reports that point at
    // source (the JUnit report) show it.
    readwrite_property<const_string> p_file_name;
    readwrite_property<std::size_t> p_line_num;

protected:
    ~test_unit() = default;

private:
    // Shards keep a unit with what it depends on.
    friend class ut_detail::test_tree_selection;
    std::vector<test_unit_id> m_dependencies;
};

class VARNO_TEST_DECL test_case : public test_unit {
public:
    test_case(const_string name, callback0<> const& test_func);

    callback0<> const& test_func() const { return m_test_func; }

private:
    friend class framework::framework_impl_access;
    ~test_case() = default;

    callback0<> m_test_func;
};

class test_unit_generator;

class VARNO_TEST_DECL test_suite : public test_unit {
public:
    explicit test_suite(const_string name);

    void add(test_unit* tu, counter_t expected_failures = 0, unsigned int timeout = 0);
    void add(test_unit_generator const& gen, unsigned int timeout = 0);

    // Members in the order they were added (identifiers; the suite does not own them).
    std::vector<test_unit_id> const& members() const { return m_members; }

protected:
    friend class framework::framework_impl_access;
    friend class ut_detail::test_tree_selection;
    virtual ~test_suite();

private:
    std::vector<test_unit_id> m_members;
};

// A source of units for test_suite::add: next() yields one new unit per call, then null.
class VARNO_TEST_DECL test_unit_generator {
public:
    virtual test_unit* next() const = 0;
    virtual ~test_unit_generator();
};

class VARNO_TEST_DECL test_tree_visitor {
public:
    virtual void visit(test_case const&) {}
    virtual bool test_suite_start(test_suite const&) { return true; }
    virtual void test_suite_finish(test_suite const&) {}
    virtual ~test_tree_visitor();
};

class VARNO_TEST_DECL test_case_counter : public test_tree_visitor {
public:
    test_case_counter() : m_count(0) {}
    ~test_case_counter() override;

    void visit(test_case const&) override { ++m_count; }

    counter_t m_count;
};

VARNO_TEST_DECL void traverse_test_tree(test_case const& tc, test_tree_visitor& V);
VARNO_TEST_DECL void traverse_test_tree(test_suite const& suite, test_tree_visitor& V);
VARNO_TEST_DECL void traverse_test_tree(test_unit const& tu, test_tree_visitor& V);
VARNO_TEST_DECL void traverse_test_tree(test_unit_id id, test_tree_visitor& V);

namespace ut_detail {

// The name of a test case made from a function's stringised address: one leading '&' removed.
VARNO_TEST_DECL std::string normalize_test_case_name(const_string name);

// The value type of an iterator, without the whole of <iterator> in every test file: the
// iterator's own value_type when it has one, otherwise the type it dereferences to without
// reference and const (what std::iterator_traits gives for a pointer, and for an iterator whose
// value type only a specialisation of std::iterator_traits names).
template <typename Iter, typename = void> struct iterator_value {
    using type = std::remove_cv_t<std::remove_reference_t<decltype(*std::declval<Iter&>())>>;
};
template <typename Iter> struct iterator_value<Iter, std::void_t<typename Iter::value_type>> {
    using type = typename Iter::value_type;
};

} // namespace ut_detail

// ************************************************************************** //
// Building the test tree by hand, for init_unit_test_suite.

// A test case named after the free function's stringised address (without the '&').
inline test_case* make_test_case(callback0<> const& test_func, const_string name)
{
    return new test_case(ut_detail::normalize_test_case_name(name), test_func);
}

// A test case calling a member function on an instance that all its cases share.
// The instance is a std::shared_ptr<UserTestCase> (the test case keeps a copy). It is taken as any
// type that holds one, so that this header needs no <memory>, a large header that a test file
// would otherwise compile for this one declaration.
template <typename UserTestCase, typename SharedInstance>
inline test_case* make_test_case(void (UserTestCase::*test_method)(), const_string name,
                                 SharedInstance const& user_test_case)
{
    static_assert(std::is_same<decltype(user_test_case.get()), UserTestCase*>::value &&
                      !std::is_pointer<SharedInstance>::value,
                  "the instance of a class test case is a std::shared_ptr to the class");
    return new test_case(ut_detail::normalize_test_case_name(name),
                         [test_method, user_test_case] { ((*user_test_case).*test_method)(); });
}

// One test case per element of [begin, end), each calling the function with its element (a
// copy taken when the case is made, so the range need only live while the generator is used).
template <typename TestFunc, typename ParamIter>
class VARNO_TEST_DECL param_test_case_generator : public test_unit_generator {
public:
    param_test_case_generator(TestFunc test_func, const_string name, ParamIter par_begin, ParamIter par_end)
        : m_test_func(std::move(test_func)), m_tc_name(ut_detail::normalize_test_case_name(name)),
          m_par_begin(par_begin), m_par_end(par_end)
    {
    }

    test_unit* next() const override
    {
        if (m_par_begin == m_par_end)
            return nullptr;
        test_unit* tc = new test_case(m_tc_name, bound_call{m_test_func, *m_par_begin});
        ++m_par_begin;
        return tc;
    }

private:
    using param_type = typename ut_detail::iterator_value<ParamIter>::type;

    struct bound_call {
        TestFunc m_f;
        param_type m_param;
        void operator()() { m_f(m_param); }
    };

    TestFunc m_test_func;
    std::string m_tc_name;
    mutable ParamIter m_par_begin;
    ParamIter m_par_end;
};

template <typename TestFunc, typename ParamIter>
inline param_test_case_generator<TestFunc, ParamIter>
make_param_test_case_generator(TestFunc test_func, const_string name, ParamIter par_begin, ParamIter par_end)
{
    return param_test_case_generator<TestFunc, ParamIter>(std::move(test_func), name, par_begin, par_end);
}

} // namespace unit_test
} // namespace varno

#define VARNO_TEST_CASE(test_function)                                                                       \
    ::varno::unit_test::make_test_case(::varno::unit_test::callback0<>(test_function), #test_function)

#define VARNO_CLASS_TEST_CASE(test_function, tc_instance)                                                    \
    ::varno::unit_test::make_test_case((test_function), #test_function, (tc_instance))

#define VARNO_PARAM_TEST_CASE(test_function, param_begin, param_end)                                         \
    ::varno::unit_test::make_param_test_case_generator((test_function), #test_function, (param_begin),       \
                                                       (param_end))

#define VARNO_TEST_SUITE(testsuite_name) (new ::varno::unit_test::test_suite(testsuite_name))

#endif
