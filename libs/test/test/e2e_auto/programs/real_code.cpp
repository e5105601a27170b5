// Constructs of real libraries' test suites that must compile as they are written (with warnings
// as errors, under g++ and clang++): a library's unconstrained comparison templates, exception
// types written as references, and test cases named like the file's own types and like names a
// using-directive brings in.
#define VARNO_AUTO_TEST_MAIN "real_code"
#include <varno/test/data_test_case.hpp>
#include <varno/test/test_case_template.hpp>
#include <varno/test/unit_test.hpp>

#include <ostream>
#include <stdexcept>
#include <string>

namespace lib {

// A JSON library's pointer: its comparisons take anything on the left that makes a pointer,
// through templates that no constraint limits.
struct pointer {
    std::string path;
    friend bool operator==(pointer const& a, pointer const& b) { return a.path == b.path; }
    friend bool operator!=(pointer const& a, pointer const& b) { return a.path != b.path; }
    friend std::ostream& operator<<(std::ostream& os, pointer const& p) { return os << p.path; }
};
template <class S> bool operator==(S const& s, pointer const& p)
{
    return pointer{s} == p;
}
template <class S> bool operator!=(S const& s, pointer const& p)
{
    return !(s == p);
}
template <class S> bool operator<=(S const& s, pointer const& p)
{
    return pointer{s}.path <= p.path;
}

struct out_of_range : std::out_of_range {
    using std::out_of_range::out_of_range;
};

void at(int index)
{
    if (index > 2)
        throw out_of_range("index " + std::to_string(index) + " is out of range");
}

} // namespace lib

// A reflection library's namespaces, brought in whole as its tests do.
namespace reflection {
namespace ostream_operators {
}
namespace bitwise_operators {
}
} // namespace reflection
using namespace reflection;

// Types of the file that test cases are named after.
struct config {
    int retries = 3;
};
struct widths {
    int value = 2;
};
template <typename T> struct holder {
    T value{};
};

VARNO_AUTO_TEST_SUITE(comparisons)

VARNO_AUTO_TEST_CASE(pointers_compare_by_their_path)
{
    lib::pointer const p1{"/a"};
    lib::pointer const p2{"/a"};
    lib::pointer const other{"/b"};
    VARNO_CHECK(p1 == p2);
    VARNO_CHECK(p1 != other);
    VARNO_CHECK_EQUAL(p1, p2);
    VARNO_CHECK(p1 == other); // fails, with both values
    VARNO_CHECK(p1 <= other);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(exceptions_as_references)

VARNO_AUTO_TEST_CASE(every_level)
{
    VARNO_WARN_THROW(lib::at(3), lib::out_of_range&);
    VARNO_CHECK_THROW(lib::at(3), lib::out_of_range&);
    VARNO_REQUIRE_THROW(lib::at(3), lib::out_of_range const&);
    VARNO_CHECK_THROW_MESSAGE(lib::at(4), std::out_of_range&, "index 4 is out of range");
    VARNO_CHECK_EXCEPTION(lib::at(5), lib::out_of_range&,
                          [](lib::out_of_range const& e) { return std::string(e.what()).find('5') != std::string::npos; });
    VARNO_REQUIRE_EXCEPTION(lib::at(6), std::logic_error const&, [](std::logic_error const&) { return true; });
}

VARNO_AUTO_TEST_CASE(nothing_thrown)
{
    VARNO_CHECK_THROW(lib::at(1), lib::out_of_range&); // fails
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(names_of_the_file)

// Named like a namespace that the using-directive brings in.
VARNO_AUTO_TEST_CASE(ostream_operators)
{
    VARNO_CHECK(true);
}

// Named like the file's types: each type stays usable below its case.
VARNO_AUTO_TEST_CASE(config)
{
    config const c;
    VARNO_CHECK(c.retries == 3);
}

struct widths_fixture {
    widths w;
};
VARNO_FIXTURE_TEST_CASE(widths, widths_fixture)
{
    VARNO_CHECK(w.value == 2);
}

VARNO_DATA_TEST_CASE(bitwise_operators, n, {1, 2})
{
    VARNO_CHECK(n > 0);
}

VARNO_AUTO_TEST_CASE_TEMPLATE(holder, T, int, std::string)
{
    holder<T> const h;
    VARNO_CHECK(h.value == T());
}

VARNO_AUTO_TEST_CASE(types_still_usable)
{
    config const c;
    widths const w;
    VARNO_CHECK(c.retries + w.value == 5);
}

VARNO_AUTO_TEST_SUITE_END()
