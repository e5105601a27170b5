// GitHub Actions workflow commands: an annotation for every failure and warning of the run, which
// the Actions runner reads from a job's standard output and shows on the source line
// ("::error file=F,line=L,title=PATH::message").
#ifndef VARNO_TEST_REPORTERS_GITHUB_REPORTER_HPP
#define VARNO_TEST_REPORTERS_GITHUB_REPORTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/reporters/reporter.hpp>
#include <varno/test/reporters/unit_paths.hpp>

#include <string>

namespace varno {
namespace unit_test {
namespace reporters {

class VARNO_TEST_DECL github_reporter : public reporter {
public:
    explicit github_reporter(reporter_target const& target);
    ~github_reporter() override;

    void on_unit_start(unit_start_event const& ev) override;
    void on_unit_finish(unit_finish_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;
    void on_message(message_event const& ev) override;
    void on_error(error_event const& ev) override;

private:
    void annotate(char const* command, const_string file, std::size_t line, std::string const& message);

    unit_paths m_paths;
};

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
