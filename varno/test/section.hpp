// Sections of a test case: named blocks inside a test body. The body runs once per leaf path
// through its sections, the code around them on every run, so setup written once is shared.
#ifndef VARNO_TEST_SECTION_HPP
#define VARNO_TEST_SECTION_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <exception>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {

struct log_context_data;

// A section as the log shows it: its own name, its path below the test case (the names of the
// enclosing sections and its own, joined by '/') and where it is written.
struct section_info {
    const_string name;
    const_string path;
    const_string file;
    std::size_t line;
    // A value of VARNO_GENERATE (varno/test/generators.hpp) rather than a section: the name is
    // the value as the log shows it.
    bool generated = false;
};

// The sections of the test case's run in progress, as far as the run has got: the innermost
// section it entered and those around it, even after they were left (a fault in the shared code
// after a section still belongs to that path). `current_section_depth()` is 0 outside a section
// path and outside a test case; `current_section(0)` is the outermost. A failed check names its
// sections through the context of failures (each entered section is a context scope); a caught
// error, logged after its scopes are gone, names them through these.
VARNO_TEST_DECL std::size_t current_section_depth();
VARNO_TEST_DECL section_info current_section(std::size_t level);

// Calls `write(context, state)` with the context line of each section of the run in progress,
// outermost first: what a log format shows with a caught error. The texts live only during the
// call.
VARNO_TEST_DECL void for_each_section_context(void (*write)(log_context_data const& context, void* state),
                                              void* state);

namespace ut_detail {

// While the run's process replays a test case run in a worker process, the sections that
// worker was in when it caught an error; what the functions above then report. Null otherwise.
// Set and read by the library alone; not exported.
extern std::vector<section_info> const* g_replayed_sections;

// Called by section_scope: whether the section at (name, file, line) runs on this run of the
// body; when it does, `depth` receives its depth, which the scope hands back when it is left.
VARNO_TEST_DECL bool section_enter(const_string name, char const* file, std::size_t line, std::size_t& depth);
VARNO_TEST_DECL void section_leave(std::size_t depth, bool unwinding) noexcept;
// Called by VARNO_GENERATE at (file, line): which of the generator's `count` values this run of
// the body takes. The values are steps of the section paths, named by `name_of(generator, i)`;
// the one taken stays open, as a section, until the section or body around it ends.
using generated_value_namer = std::string (*)(void const* generator, std::size_t index);
VARNO_TEST_DECL std::size_t generated_value_enter(char const* file, std::size_t line, std::size_t count,
                                                  generated_value_namer name_of, void const* generator);
// Writes `section "name"` for the section at the depth `state` points to.
VARNO_TEST_DECL void write_section_context(std::ostream& output, void const* state);

// The scope of one section, declared in the condition of an if statement by VARNO_SECTION. It is
// a scope of the context of failures as well, so every failure inside names the section.
class section_scope {
public:
    section_scope(const_string name, char const* file, std::size_t line)
        : m_depth(0), m_context(&write_section_context, &m_depth, file, line),
          m_uncaught(std::uncaught_exceptions()), m_entered(section_enter(name, file, line, m_depth))
    {
    }
    ~section_scope()
    {
        if (m_entered)
            section_leave(m_depth, std::uncaught_exceptions() > m_uncaught);
    }

    section_scope(section_scope const&) = delete;
    section_scope& operator=(section_scope const&) = delete;

    explicit operator bool() const { return m_entered; }

private:
    std::size_t m_depth;
    context_frame m_context;
    int m_uncaught;
    bool m_entered;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// A section of a test body; its block follows: VARNO_SECTION("empty input") { ... }
// The name is anything a const_string is made from (a literal, a std::string built from a table
// row); it is copied, so a temporary will do. Sections nest.
#define VARNO_SECTION(name)                                                                                  \
    if (::varno::unit_test::ut_detail::section_scope const varno_section_scope_{(name), __FILE__, __LINE__})

#endif
