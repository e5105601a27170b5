// Captures the test log at a given threshold for the lifetime of one object, then gives the log
// back its usual stream and threshold.
#ifndef VARNO_TEST_SUPPORT_CAPTURED_LOG_HPP
#define VARNO_TEST_SUPPORT_CAPTURED_LOG_HPP

#include <varno/test/detail/log_level.hpp>
#include <varno/test/unit_test_log.hpp>

#include <iostream>
#include <sstream>
#include <string>

namespace varno_test_support {

class captured_log {
public:
    explicit captured_log(varno::unit_test::log_level threshold)
    {
        varno::unit_test::unit_test_log.set_stream(m_out);
        varno::unit_test::unit_test_log.set_threshold_level(threshold);
    }
    ~captured_log()
    {
        varno::unit_test::unit_test_log.set_threshold_level(varno::unit_test::log_all_errors);
        varno::unit_test::unit_test_log.set_stream(std::cout);
    }
    captured_log(captured_log const&) = delete;
    captured_log& operator=(captured_log const&) = delete;

    std::string text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

} // namespace varno_test_support

#endif
