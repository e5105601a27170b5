// An example of the output test stream: a receipt printer whose output is compared with a pattern
// file shipped beside this source. Run with the pattern file's path as the only argument; add
// --save_pattern=yes to record the file afresh from what the printer writes now.
#include <varno/test/unit_test.hpp>

#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

using namespace varno::unit_test;
using varno::test_tools::output_test_stream;

namespace {

// The code under test.
struct item {
    std::string name;
    int quantity;
    long price_cents;
};

std::string amount_text(long cents)
{
    std::string const fraction = std::to_string(cents % 100);
    return std::to_string(cents / 100) + (fraction.size() < 2 ? ".0" : ".") + fraction;
}

void print_receipt(std::ostream& out, std::vector<item> const& items)
{
    long total = 0;
    for (item const& i : items) {
        long const amount = i.quantity * i.price_cents;
        total += amount;
        out << std::left << std::setw(10) << i.name << std::right << std::setw(3) << i.quantity << " x "
            << std::setw(6) << amount_text(i.price_cents) << std::setw(9) << amount_text(amount) << '\n';
    }
    out << "Total: " << amount_text(total) << '\n';
}

// The pattern file's path, from the command line.
std::string s_pattern_file;

// Each receipt is one stretch of the pattern file, compared (or recorded) in turn.
void receipts_match_the_pattern_file()
{
    output_test_stream out(s_pattern_file, !runtime_config::save_pattern());

    print_receipt(out, {{"apples", 3, 45}, {"bread", 1, 249}});
    VARNO_CHECK(out.match_pattern());

    print_receipt(out, {});
    VARNO_CHECK(out.match_pattern());

    print_receipt(out, {{"tea", 12, 1005}});
    VARNO_CHECK(out.match_pattern());
}

// Short output is easier to check in place.
void an_empty_receipt_has_a_zero_total()
{
    output_test_stream out;
    print_receipt(out, {});
    VARNO_CHECK(out.is_equal("Total: 0.00\n"));
    VARNO_CHECK(out.is_empty());
}

} // namespace

test_suite* init_unit_test_suite(int argc, char* argv[])
{
    s_pattern_file = argc > 1 ? argv[1] : "receipt.pattern";

    test_suite* master = VARNO_TEST_SUITE("receipt printer");
    master->add(VARNO_TEST_CASE(&receipts_match_the_pattern_file));
    master->add(VARNO_TEST_CASE(&an_empty_receipt_has_a_zero_total));
    return master;
}
