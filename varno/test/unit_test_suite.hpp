// The test tree: test units, cases and suites, their dependencies, and the depth-first walk.
#ifndef VARNO_TEST_UNIT_TEST_SUITE_HPP
#define VARNO_TEST_UNIT_TEST_SUITE_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/callback.hpp>
#include <varno/test/utils/class_properties.hpp>

#include <list>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {

namespace framework {
class framework_impl_access;
}

class VARNO_TEST_DECL test_unit {
public:
    test_unit(const_string name, test_unit_type t);

    void depends_on(test_unit* tu);
    bool check_dependencies() const;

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

protected:
    ~test_unit() = default;

private:
    std::list<test_unit_id> m_dependencies;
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
    virtual ~test_suite();

private:
    std::vector<test_unit_id> m_members;
};

class VARNO_TEST_DECL test_unit_generator {
public:
    virtual test_unit* next() const = 0;

protected:
    ~test_unit_generator() = default;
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

} // namespace ut_detail

} // namespace unit_test
} // namespace varno

#endif
