// Component tests of the JUnit writer: the file on disk is a whole document after every case,
// with the counts so far, whatever the names hold; xmllint is the judge of well-formedness.
#include <varno/test/reporters/junit_writer.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace varno::unit_test;

namespace {

// Opens the file afresh on each call, so it sees just what has reached the file by then, even
// while the writer still has it open. A file that cannot be opened reads as an empty string.
std::string read_file(std::string const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The verdict is the shell's exit status, so a missing file or an xmllint that is not installed
// also counts as not well-formed. The path is put between single quotes and must hold none itself.
bool well_formed(std::string const& path)
{
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
std::size_t count_of(std::string const& text, std::string const& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

case_record make_case(std::string suite, std::string name, case_record::status_type status)
{
    case_record r;
    r.suite_path = std::move(suite);
    r.name = std::move(name);
    r.status = status;
    if (status == case_record::failed || status == case_record::error) {
        failure_record f;
        f.kind = status == case_record::error ? failure_record::error : failure_record::assertion;
        f.file = "t.cpp";
        f.line = 7;
        // Markup characters, a quote, the "]]>" that would end a CDATA section, and a control
        // character that XML 1.0 does not admit even as a character reference.
        f.message = "bad <&> \"thing\" ]]> \x02";
        r.failures.push_back(f);
    }
    if (status == case_record::skipped)
        r.skip_reason = "because";
    return r;
}

class JunitWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal. The path is relative, which puts the directory under the working
        // directory.
        char dir[] = "junit_writer_test.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_path = m_dir + "/j.xml";
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string m_dir;
    std::string m_path;
};

TEST_F(JunitWriter, TheFileIsAWholeDocumentAfterEveryCase)
{
    output::junit_writer w;
    ASSERT_TRUE(w.open(m_path));
    // One running summary serves the whole test. Its counters are raised before each case_finished
    // call, because the writer puts the counts it is handed into the file.
    run_summary s;
    s.master_suite_name = "m<&>";
    w.run_started(s);
    EXPECT_TRUE(well_formed(m_path));

    struct step {
        char const* suite;
        char const* name;
        case_record::status_type status;
    };
    // The order matters: "m" comes back after "m/x&y", which makes the writer leave a suite and
    // return to it.
    step const steps[] = {{"m", "a", case_record::passed},
                          {"m", "b\"<", case_record::failed},
                          {"m/x&y", "c", case_record::error},
                          {"m/x&y", "d", case_record::skipped},
                          {"m", "after", case_record::passed}};
    std::size_t n = 0;
    for (step const& st : steps) {
        ++n;
        ++s.tests;
        s.failures += st.status == case_record::failed;
        s.errors += st.status == case_record::error;
        s.skipped += st.status == case_record::skipped;
        w.case_finished(make_case(st.suite, st.name, st.status), s);
        std::string const text = read_file(m_path);
        EXPECT_TRUE(well_formed(m_path)) << "after case " << n << ":\n" << text;
        EXPECT_EQ(count_of(text, "<testcase "), n);
        EXPECT_NE(text.find("<testsuites name=\"m&lt;&amp;&gt;\" tests=\"" + std::to_string(n) + "\""),
                  std::string::npos)
            << text;
    }
    w.run_finished(s);
    std::string const text = read_file(m_path);
    EXPECT_TRUE(well_formed(m_path));
    EXPECT_NE(text.find("tests=\"5\" failures=\"1\" errors=\"1\" skipped=\"1\""), std::string::npos) << text;
    // The suite interrupted by a nested one goes on in an element of its own.
    EXPECT_EQ(count_of(text, "<testsuite name=\"m\" "), 2u);
    // The nested suite has counts of its own: of its two cases one is an error and one is skipped,
    // while the failure belongs to "m".
    EXPECT_NE(
        text.find("<testsuite name=\"m/x&amp;y\" tests=\"2\" failures=\"0\" errors=\"1\" skipped=\"1\""),
        std::string::npos)
        << text;
    // The control character comes out as the visible text [0x02], and the element's body starts
    // with the file and line from make_case.
    EXPECT_NE(text.find("<failure message=\"bad &lt;&amp;&gt; &quot;thing&quot; ]]&gt; [0x02]\" "
                        "type=\"assertion\">t.cpp(7): bad"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<skipped message=\"because\"/>"), std::string::npos) << text;
}

TEST_F(JunitWriter, AFileThatCannotBeCreatedIsSaidSo)
{
    output::junit_writer w;
    // Opening a file creates no parent directories, so this fails whatever rights the user has.
    EXPECT_FALSE(w.open(m_dir + "/no/such/dir/j.xml"));
    EXPECT_FALSE(w.is_open());
}

} // namespace
