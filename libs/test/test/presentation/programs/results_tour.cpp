// A run with every kind of result a person looks at: passes, failed checks and requirements, an
// exception, a skipped case, one clearly slow case, and suite, case and message texts that would
// be markup if a page took them for it.
#include <varno/test/unit_test.hpp>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using namespace varno::unit_test;

namespace {

void parses_numbers()
{
    VARNO_CHECK_EQUAL(std::stoi("42"), 42);
    VARNO_CHECK(std::stoi("-7") < 0);
}

void rejects_letters()
{
    VARNO_CHECK_EQUAL(std::stoi("12abc"), 13);
}

void requires_a_sign()
{
    VARNO_WARN(std::string("+1").size() == 3);
    VARNO_REQUIRE_EQUAL(std::string("1").front(), '+');
    VARNO_CHECK(false); // never reached: the requirement ended the case
}

void throws_on_overflow()
{
    VARNO_CHECKPOINT("about to parse a number too large for int");
    throw std::out_of_range("stoi: 99999999999 does not fit");
}

void depends_on_overflow() {}

// Long enough that no other case of the run comes near it, on any machine.
void parses_a_long_file()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    VARNO_CHECK(true);
}

void hostile_message()
{
    VARNO_ERROR("</span></pre><script>document.title='owned'</script><img src=x onerror=alert(1)> & \"quotes\" 'too'");
}

void quiet() {}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("results tour");

    test_suite* parsing = VARNO_TEST_SUITE("parsing");
    parsing->add(VARNO_TEST_CASE(&parses_numbers));
    parsing->add(VARNO_TEST_CASE(&rejects_letters));
    parsing->add(VARNO_TEST_CASE(&requires_a_sign));
    test_case* overflow = VARNO_TEST_CASE(&throws_on_overflow);
    parsing->add(overflow);
    test_case* dependent = VARNO_TEST_CASE(&depends_on_overflow);
    dependent->depends_on(overflow);
    parsing->add(dependent);
    parsing->add(VARNO_TEST_CASE(&parses_a_long_file));

    test_suite* hostile = new test_suite("<img src=x onerror=alert(2)>&amp;");
    hostile->add(new test_case("<script>alert(3)</script>\"'", callback0<>(&quiet)));
    hostile->add(VARNO_TEST_CASE(&hostile_message));

    master->add(parsing);
    master->add(hostile);
    return master;
}
