// Constructs of real suites written with Varno.Test one-to-one: GoogleTest's value-parameterised
// and typed tests with fixtures, a failure in a loop that names its row, a skipped case.
#define VARNO_AUTO_TEST_MAIN "ported"
#include <varno/test/data_test_case.hpp>
#include <varno/test/test_case_template.hpp>
#include <varno/test/unit_test.hpp>

#include <memory>
#include <utility>
#include <set>
#include <string>
#include <vector>

namespace {

// The code under test: two implementations of one interface, the second with a fault above 10.
class prime_table {
public:
    virtual ~prime_table() = default;
    virtual bool is_prime(int n) const = 0;
};

class on_the_fly_prime_table : public prime_table {
public:
    bool is_prime(int n) const override
    {
        if (n <= 1)
            return false;
        for (int i = 2; i * i <= n; ++i)
            if (n % i == 0)
                return false;
        return true;
    }
};

class precalculated_prime_table : public prime_table {
public:
    bool is_prime(int n) const override { return n == 2 || n == 3 || n == 5 || n == 7; }
};

prime_table* make_table(std::string const& kind)
{
    if (kind == "precalculated")
        return new precalculated_prime_table;
    return new on_the_fly_prime_table;
}

// GoogleTest: class PrimeTableTest : public TestWithParam<Kind> { SetUp(): table_ = Make(GetParam()); }
struct prime_table_test {
    explicit prime_table_test(std::string kind) : m_kind(std::move(kind)) {}
    void setup() { table.reset(make_table(m_kind)); }
    void teardown() { table.reset(); }

    std::string m_kind;
    std::unique_ptr<prime_table> table;
};

// GoogleTest: template <class T> class TypedPrimeTableTest : public Test { T table_; };
template <typename T> struct typed_prime_table_test {
    T table;
};

} // namespace

// TEST_P(PrimeTableTest, ...) + INSTANTIATE_TEST_SUITE_P(..., Values("on the fly", "precalculated"))
VARNO_FIXTURE_DATA_TEST_CASE(returns_true_for_primes, prime_table_test, kind,
                             std::vector<std::string>{"on the fly", "precalculated"})
{
    VARNO_CHECK(table->is_prime(2));
    VARNO_CHECK(table->is_prime(131));
}

// TYPED_TEST_SUITE(TypedPrimeTableTest, Types<OnTheFly, Precalculated>) + TYPED_TEST(..., ...)
VARNO_FIXTURE_TEST_CASE_TEMPLATE(returns_false_for_non_primes, typed_prime_table_test, T, on_the_fly_prime_table,
                                 precalculated_prime_table)
{
    VARNO_CHECK(!this->table.is_prime(-5));
    VARNO_CHECK(!this->table.is_prime(100));
}

// A table of rows checked in a loop: the failing row names itself.
VARNO_AUTO_TEST_CASE(small_primes_in_a_loop)
{
    struct row {
        int n;
        bool prime;
    };
    row const rows[] = {{2, true}, {9, false}, {11, true}, {13, true}};
    precalculated_prime_table const table;
    for (row const& r : rows) {
        VARNO_TEST_INFO("row n = " << r.n);
        VARNO_CHECK_EQUAL(table.is_prime(r.n), r.prime);
    }
}

// GTEST_SKIP() << "...": reported as skipped, the run not failed by it.
VARNO_AUTO_TEST_CASE(large_primes)
{
    VARNO_TEST_SKIP("the sieve for large primes is not built in this configuration");
}
