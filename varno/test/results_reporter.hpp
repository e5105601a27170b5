// The results reporter: prints the final report of a run through a report format.
#ifndef VARNO_TEST_RESULTS_REPORTER_HPP
#define VARNO_TEST_RESULTS_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

#include <iosfwd>

namespace varno {
namespace unit_test {

class test_unit;

namespace results_reporter {

class VARNO_TEST_DECL format {
public:
    virtual ~format();

    virtual void results_report_start(std::ostream& ostr) = 0;
    virtual void results_report_finish(std::ostream& ostr) = 0;

    virtual void test_unit_report_start(test_unit const& tu, std::ostream& ostr) = 0;
    virtual void test_unit_report_finish(test_unit const& tu, std::ostream& ostr) = 0;

    virtual void do_confirmation_report(test_unit const& tu, std::ostream& ostr) = 0;
};

VARNO_TEST_DECL void set_level(report_level l);
VARNO_TEST_DECL void set_stream(std::ostream& ostr);
VARNO_TEST_DECL void set_format(output_format f);
VARNO_TEST_DECL void set_format(results_reporter::format* f);

VARNO_TEST_DECL void make_report(report_level l = INV_REPORT_LEVEL, test_unit_id id = INV_TEST_UNIT_ID);

} // namespace results_reporter
} // namespace unit_test
} // namespace varno

#endif
