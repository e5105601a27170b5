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

// A report format: the reporter calls results_report_start, then either do_confirmation_report or
// nested pairs of test_unit_report_start/test_unit_report_finish, then results_report_finish.
class VARNO_TEST_DECL format {
public:
    virtual ~format();

    virtual void results_report_start(std::ostream& ostr) = 0;
    virtual void results_report_finish(std::ostream& ostr) = 0;

    virtual void test_unit_report_start(test_unit const& tu, std::ostream& ostr) = 0;
    virtual void test_unit_report_finish(test_unit const& tu, std::ostream& ostr) = 0;

    virtual void do_confirmation_report(test_unit const& tu, std::ostream& ostr) = 0;
};

// INV_REPORT_LEVEL is ignored.
VARNO_TEST_DECL void set_level(report_level l);
// The stream must stay alive until it is replaced or the program ends: each report, and the
// reporter's end, write back the flags, precision and width it had when it was set.
VARNO_TEST_DECL void set_stream(std::ostream& ostr);
// CLF: the plain format, XML: the XML format; any other value is ignored.
VARNO_TEST_DECL void set_format(output_format f);
// Takes ownership of `f`; null is ignored.
VARNO_TEST_DECL void set_format(results_reporter::format* f);

// One report about unit `id` (the master suite by default) at level `l` (the stored level by
// default). Throws std::logic_error, before writing anything, for an unknown unit.
VARNO_TEST_DECL void make_report(report_level l = INV_REPORT_LEVEL, test_unit_id id = INV_TEST_UNIT_ID);

// One report about `tu` at level `l` (not INV_REPORT_LEVEL) by `formatter` on `ostr`, apart from
// the reporter's own stream and format: a report written by a reporter of the run.
VARNO_TEST_DECL void write_report(std::ostream& ostr, format& formatter, report_level l, test_unit const& tu);

} // namespace results_reporter
} // namespace unit_test
} // namespace varno

#endif
