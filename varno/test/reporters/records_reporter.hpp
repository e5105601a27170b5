// A reporter written from the run's records, case by case (the JUnit report, the HTML page, the
// slowest cases, TAP): a writer that listens to the run results model, which hears the events.
#ifndef VARNO_TEST_REPORTERS_RECORDS_REPORTER_HPP
#define VARNO_TEST_REPORTERS_RECORDS_REPORTER_HPP

#include <varno/test/reporters/reporter.hpp>
#include <varno/test/run_results.hpp>

#include <memory>
#include <utility>

namespace varno {
namespace unit_test {
namespace reporters {

// Owns its writer and has it listen to the records while it lives.
template <typename Writer>
class records_reporter : public reporter {
public:
    records_reporter(reporter_target const& target, std::unique_ptr<Writer> writer)
        : reporter(target), m_writer(std::move(writer))
    {
        run_results.add_listener(*m_writer);
    }
    ~records_reporter() override { run_results.remove_listener(*m_writer); }

    Writer& writer() { return *m_writer; }

private:
    std::unique_ptr<Writer> m_writer;
};

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
