// The report's formats as reporters: the final report, plain or XML, at the run's report level,
// on a stream of its own beside the report itself.
#ifndef VARNO_TEST_REPORTERS_REPORT_FORMAT_REPORTER_HPP
#define VARNO_TEST_REPORTERS_REPORT_FORMAT_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/reporters/reporter.hpp>
#include <varno/test/results_reporter.hpp>

#include <memory>

namespace varno {
namespace unit_test {
namespace reporters {

// Written when the final report is, from the results collector's records of the master suite.
class VARNO_TEST_DECL report_format_reporter : public reporter {
public:
    report_format_reporter(reporter_target const& target, std::unique_ptr<results_reporter::format> format);
    ~report_format_reporter() override;

    void finish() override;

private:
    std::unique_ptr<results_reporter::format> m_format;
};

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
