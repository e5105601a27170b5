// The JUnit XML report: a file that CI servers read, written case by case as the run goes, so
// that it is well-formed and holds every finished case even when the process is killed.
#ifndef VARNO_TEST_REPORTERS_JUNIT_WRITER_HPP
#define VARNO_TEST_REPORTERS_JUNIT_WRITER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/run_results.hpp>

#include <string>

namespace varno {
namespace unit_test {
namespace output {

// Writes one <testsuites> document to a file. Each finished case is appended, followed by the
// closing tags; the start tags of the root and of the open <testsuite> are written with room to
// spare and rewritten in place with the counts so far. So after every case the file on disk is
// a complete document, and the writer keeps nothing per case. A suite whose cases are
// interrupted by a nested suite's continues in a second <testsuite> element of the same name.
class VARNO_TEST_DECL junit_writer : public run_results_listener {
public:
    junit_writer();
    ~junit_writer() override;

    junit_writer(junit_writer const&) = delete;
    junit_writer& operator=(junit_writer const&) = delete;

    // Creates (or empties) the file; false when it cannot be opened for writing.
    bool open(std::string const& path);
    bool is_open() const { return m_fd >= 0; }
    // Closes the file; false when it could not be closed or any write to it failed (a full disk,
    // a file size limit): the file is then incomplete.
    bool close();

    void run_started(run_summary const& summary) override;
    void case_finished(case_record const& record, run_summary const& so_far) override;
    void run_finished(run_summary const& summary) override;

private:
    void write_at(std::string const& text, long long offset);
    std::string root_tag(run_summary const& s) const;
    std::string suite_tag() const;
    void rewrite_tags(run_summary const& s);

    int m_fd;
    bool m_write_failed;
    std::string m_hostname;
    std::string m_timestamp;
    long long m_end;             // where the next element goes; the closing tags follow it
    long long m_root_tag_at;     // offset of the root's start tag
    std::size_t m_root_tag_room; // its length with padding
    bool m_suite_open;
    long long m_suite_tag_at;
    std::size_t m_suite_tag_room;
    std::size_t m_suite_index; // counts the <testsuite> elements, for their id
    std::string m_suite_path;
    counter_t m_suite_tests, m_suite_failures, m_suite_errors, m_suite_skipped;
    double m_suite_time;
};

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
