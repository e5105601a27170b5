// Sections of a test case: the tree of sections found while the body runs, the choice of the
// one leaf path each run takes, the section events of the log, and the path a failure names.
#ifndef VARNO_TEST_IMPL_SECTION_IPP
#define VARNO_TEST_IMPL_SECTION_IPP

#include <varno/test/section.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/detail/section_runs.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

std::size_t const s_no_node = static_cast<std::size_t>(-1);

bool same_name(std::string const& stored, const_string text)
{
    return stored.size() == text.size() &&
           (text.is_empty() || std::memcmp(stored.data(), text.begin(), text.size()) == 0);
}

} // namespace

// The context line of an open generated value, "generated value 3", shown with every failure
// while the value is open. The frame is not a scope of the body's code: it opens when a run takes
// the value and closes when the section around the generator ends, in the frames' order, or
// later when a fault or an exception already closed the frames it was opened in.
class generated_context {
public:
    generated_context(std::string const& value, char const* file, std::size_t line)
        : m_text("generated value " + value), m_file(file), m_line(line), m_open(nullptr)
    {
    }
    generated_context(generated_context const&) = delete;
    generated_context& operator=(generated_context const&) = delete;

    void open() { m_open = ::new (static_cast<void*>(m_storage)) context_frame(&write_text, &m_text, m_file, m_line); }

    // The frame's destructor is not run: it would restore the stack even when frames opened
    // around this one have closed already. Nothing else of it needs ending.
    void close()
    {
        if (m_open != nullptr && context_frame::innermost() == m_open)
            reset_context(const_cast<context_frame*>(m_open->outer()));
        m_open = nullptr;
    }

private:
    static void write_text(std::ostream& output, void const* state)
    {
        output << *static_cast<std::string const*>(state);
    }

    std::string m_text;
    char const* m_file;
    std::size_t m_line;
    context_frame* m_open;
    alignas(context_frame) unsigned char m_storage[sizeof(context_frame)];
};

// The sections of one test case as found so far, and where the run in progress is among them.
// Each run enters, at every level, the first section whose paths are not all done, and skips
// every later sibling; so runs follow the leaf paths in declaration order. A section is known by
// its name and line (the rows of a loop share a line, not a name). Nodes, the path text and the
// stack of open sections keep their storage from run to run: after a section's first run,
// entering it allocates nothing.
class section_tracker {
public:
    explicit section_tracker(const_string filter)
        : m_failed_before(0), m_leaf(s_no_node), m_run(1), m_pending_close(0), m_quiet_depth(0),
          m_filter_matched(false)
    {
        m_nodes.emplace_back(); // the body itself
        while (!filter.is_empty()) {
            char const* slash = static_cast<char const*>(std::memchr(filter.begin(), '/', filter.size()));
            char const* end = slash != nullptr ? slash : filter.end();
            m_filter.emplace_back(filter.begin(), end);
            filter = const_string(slash != nullptr ? slash + 1 : filter.end(), filter.end());
        }
    }

    bool enter(const_string name, char const* file, std::size_t line, std::size_t& depth)
    {
        close_pending();
        if (is_quiet(m_open.size() + 1))
            return false;
        std::size_t const parent = m_open.empty() ? 0 : m_open.back().node;
        depth = m_open.size() + 1;
        if (depth <= m_filter.size() && m_filter[depth - 1] != name)
            return false;

        std::size_t const child = find_or_add(parent, name, file, line);
        // Done, or a sibling has already been taken on this run.
        if (m_nodes[child].done || m_nodes[parent].child_entered_run == m_run)
            return false;
        open_child(parent, child, depth);
        return true;
    }

    // A generator's values are children of the section (or body) it is written in, one node
    // each, made when the generator is first met there. A run takes the first value whose paths
    // are not all done (and that the filter names, at the filter's depth) and keeps it open as a
    // section until the section around it ends; the code after the generator, its sections and
    // generators included, lies beneath that value, so several generators give their cross
    // product. Written after a sibling section that this run entered, the generator is shared
    // code of that path: it gives its first value not yet done and is not a step of the path.
    std::size_t generate(char const* file, std::size_t line, std::size_t count, generated_value_namer name_of,
                         void const* generator)
    {
        close_pending();
        std::size_t const parent = m_open.empty() ? 0 : m_open.back().node;
        std::size_t const depth = m_open.size() + 1;
        if (count == 0 || is_quiet(depth))
            return 0;
        std::size_t first = find_generated(parent, line, count);
        if (first == s_no_node)
            first = add_generated(parent, file, line, count, name_of, generator);
        // Values the filter does not name are never run, as sections it does not name are not.
        if (depth <= m_filter.size())
            for (std::size_t i = 0; i < count; ++i)
                if (m_filter[depth - 1] != const_string(m_nodes[first + i].name))
                    m_nodes[first + i].done = true;
        std::size_t taken = 0;
        while (taken < count && m_nodes[first + taken].done)
            ++taken;
        if (m_nodes[parent].child_entered_run == m_run) {
            // Shared code of the sibling's path: the sections and generators after it are not
            // part of this run, or they would be found below the wrong parent.
            m_quiet_depth = depth;
            return taken < count ? taken : 0;
        }
        // Every value is done or not selected: this run has nothing to run from here on.
        if (taken == count)
            throw execution_aborted();

        std::size_t const child = first + taken;
        open_child(parent, child, depth);
        m_nodes[child].generated->open();
        return taken;
    }

    // A section left by an exception stays open until the error is logged (so a caught error is
    // shown inside its section, as one after a signal is), or until the body goes on after it.
    void leave(std::size_t depth, bool unwinding)
    {
        if (unwinding) {
            if (m_pending_close == 0 || depth < m_pending_close)
                m_pending_close = depth;
            return;
        }
        close_pending();
        close_from(depth);
    }

    // Ends a run: closes what a fault left open and marks the run's leaf done, the innermost
    // section entered (sections below it not reached on this run are given up, so that every run
    // finishes something and the runs end even when a body does not take the same way every
    // time). Each enclosing section whose paths are now all done is done too, but only after a
    // run that went to the end of the body: one that stopped inside the leaf (a failed
    // requirement, an exception, a signal, a time-out) never reached the code after it, so the
    // sections written there are still to be found by another run. Returns whether the run
    // counts as a path of its own: it ran a section with none below it, or it failed (a run that
    // only looks for further sections and finds none is not a path).
    bool finish_run(bool stopped, bool failed)
    {
        close_from(1);
        m_pending_close = 0;
        std::size_t const n = m_leaf == s_no_node ? 0 : m_leaf;
        bool const path = failed || (m_leaf != s_no_node && m_nodes[n].first_child == s_no_node);
        m_nodes[n].done = true;
        if (!stopped || n == 0)
            for (std::size_t p = m_nodes[n].parent; p != s_no_node && all_children_done(p);
                 p = m_nodes[p].parent)
                m_nodes[p].done = true;
        m_path.clear();
        m_leaf = s_no_node;
        m_quiet_depth = 0;
        ++m_run;
        return path;
    }

    bool more_paths() const { return !m_nodes[0].done; }

    // The depth of the run's innermost section entered; 0 before the run enters one.
    std::size_t run_depth() const
    {
        std::size_t depth = 0;
        for (std::size_t n = m_leaf; n != s_no_node && n != 0; n = m_nodes[n].parent)
            ++depth;
        return depth;
    }

    // The section of the run at `level` (0 the outermost), with its path.
    section_info run_section(std::size_t level) const
    {
        std::size_t n = m_leaf;
        for (std::size_t up = run_depth(); up > level + 1; --up)
            n = m_nodes[n].parent;
        std::size_t path_length = 0;
        for (std::size_t p = n; p != 0; p = m_nodes[p].parent)
            path_length += m_nodes[p].name.size() + (m_nodes[p].parent != 0 ? 1 : 0);
        node const& sn = m_nodes[n];
        return section_info{const_string(sn.name), const_string(m_path.data(), path_length),
                            const_string(sn.file), sn.line, sn.generated != nullptr};
    }

    bool filter_matched() const { return m_filter.empty() || m_filter_matched; }

    // Failed assertions of the case counted when the previous run ended.
    counter_t m_failed_before;

private:
    struct node {
        std::string name;
        char const* file = "";
        std::size_t line = 0;
        std::size_t parent = s_no_node;
        std::size_t first_child = s_no_node;
        std::size_t last_child = s_no_node;
        std::size_t next_sibling = s_no_node;
        // The child found last on the run m_cursor_run: the rows of a loop come in the same
        // order every run, so the next one is looked for right after it.
        std::size_t cursor = s_no_node;
        unsigned long cursor_run = 0;
        unsigned long child_entered_run = 0;
        bool done = false;
        // For a generated value: its index among the generator's values, and the context frame
        // that names it in failures while it is open.
        std::size_t value_index = s_no_node;
        std::unique_ptr<generated_context> generated;
    };

    struct open_section {
        std::size_t node;
        std::size_t path_length;
    };

    // Opens `child` of `parent` on this run: its name joins the path, it is the innermost open
    // section, and the run's listeners hear that it was entered.
    void open_child(std::size_t parent, std::size_t child, std::size_t depth)
    {
        m_nodes[parent].child_entered_run = m_run;
        if (!m_path.empty())
            m_path += '/';
        m_path += m_nodes[child].name;
        m_open.push_back(open_section{child, m_path.size()});
        m_leaf = child;
        if (depth >= m_filter.size())
            m_filter_matched = true;
        section_info const entered = info_of(m_open.back());
        ut_detail::run_events().section_start({entered});
    }

    section_info info_of(open_section const& os) const
    {
        node const& n = m_nodes[os.node];
        return section_info{const_string(n.name), const_string(m_path.data(), os.path_length),
                            const_string(n.file), n.line, n.generated != nullptr};
    }

    std::size_t find_in(std::size_t from, std::size_t to, const_string name, std::size_t line) const
    {
        for (std::size_t c = from; c != to; c = m_nodes[c].next_sibling)
            if (m_nodes[c].line == line && same_name(m_nodes[c].name, name))
                return c;
        return s_no_node;
    }

    std::size_t find_or_add(std::size_t parent, const_string name, char const* file, std::size_t line)
    {
        node const& p = m_nodes[parent];
        std::size_t const start =
            p.cursor_run == m_run && p.cursor != s_no_node ? m_nodes[p.cursor].next_sibling : p.first_child;
        std::size_t found = find_in(start, s_no_node, name, line);
        if (found == s_no_node)
            found = find_in(p.first_child, start, name, line);
        if (found == s_no_node) {
            found = m_nodes.size();
            m_nodes.emplace_back();
            node& added = m_nodes.back();
            added.name.assign(name.begin(), name.size());
            added.file = file;
            added.line = line;
            added.parent = parent;
            node& q = m_nodes[parent];
            if (q.last_child == s_no_node)
                q.first_child = found;
            else
                m_nodes[q.last_child].next_sibling = found;
            q.last_child = found;
        }
        m_nodes[parent].cursor = found;
        m_nodes[parent].cursor_run = m_run;
        return found;
    }

    // The node of the first value of the generator at `line` below `parent`, or none.
    std::size_t find_generated(std::size_t parent, std::size_t line, std::size_t count) const
    {
        for (std::size_t c = m_nodes[parent].first_child; c != s_no_node; c = m_nodes[c].next_sibling)
            if (m_nodes[c].value_index == 0 && m_nodes[c].line == line && c + count <= m_nodes.size() &&
                m_nodes[c + count - 1].value_index == count - 1)
                return c;
        return s_no_node;
    }

    // Adds one node per value, in order, so that value i is the node first + i.
    std::size_t add_generated(std::size_t parent, char const* file, std::size_t line, std::size_t count,
                              generated_value_namer name_of, void const* generator)
    {
        std::size_t const first = m_nodes.size();
        for (std::size_t i = 0; i < count; ++i) {
            m_nodes.emplace_back();
            node& added = m_nodes.back();
            added.name = name_of(generator, i);
            added.file = file;
            added.line = line;
            added.parent = parent;
            added.value_index = i;
            added.generated.reset(new generated_context(added.name, file, line));
            node& q = m_nodes[parent];
            if (q.last_child == s_no_node)
                q.first_child = first + i;
            else
                m_nodes[q.last_child].next_sibling = first + i;
            q.last_child = first + i;
        }
        return first;
    }

    // Whether a section or generator at `depth` lies in the code after a shared generator.
    bool is_quiet(std::size_t depth) const { return m_quiet_depth != 0 && depth >= m_quiet_depth; }

    bool all_children_done(std::size_t parent) const
    {
        for (std::size_t c = m_nodes[parent].first_child; c != s_no_node; c = m_nodes[c].next_sibling)
            if (!m_nodes[c].done)
                return false;
        return true;
    }

    void close_pending()
    {
        if (m_pending_close != 0)
            close_from(m_pending_close);
        m_pending_close = 0;
    }

    // Closes the open sections at `depth` and deeper, innermost first.
    void close_from(std::size_t depth)
    {
        while (m_open.size() >= depth && !m_open.empty()) {
            node const& n = m_nodes[m_open.back().node];
            if (n.generated != nullptr)
                n.generated->close();
            section_info const left = info_of(m_open.back());
            ut_detail::run_events().section_finish({left});
            m_open.pop_back();
        }
        // The section around a shared generator has ended, and with it the generator's code.
        if (m_quiet_depth != 0 && m_open.size() + 1 < m_quiet_depth)
            m_quiet_depth = 0;
    }

    std::vector<node> m_nodes;
    std::vector<open_section> m_open;
    std::string m_path;
    std::vector<const_string> m_filter;
    std::size_t m_leaf;
    unsigned long m_run;
    std::size_t m_pending_close;
    // The depth of a shared generator met on this run, 0 for none: see generate().
    std::size_t m_quiet_depth;
    bool m_filter_matched;
};

section_runs* g_current_section_runs = nullptr;

section_tracker& section_runs::tracker()
{
    if (m_tracker == nullptr)
        m_tracker = new section_tracker(runtime_config::run_section());
    return *m_tracker;
}

void section_runs::destroy_tracker() noexcept
{
    delete m_tracker;
    m_tracker = nullptr;
}

bool section_runs::finish_run(test_case const& tc, bool faulted, bool critical, bool body_returned)
{

    bool more = false;
    if (m_tracker != nullptr) {
        section_tracker& t = *m_tracker;
        counter_t const failed_assertions = results_collector.results(tc.p_id).p_assertions_failed;
        bool const failed = faulted || failed_assertions > t.m_failed_before;
        t.m_failed_before = failed_assertions;
        if (t.finish_run(!body_returned, failed))
            results_collector.section_path_finished(tc, failed);
        // A skip ends the whole case, whichever path asked for it.
        more = t.more_paths() && !critical && !skip_requested();
    }
    if (!more && !critical && !skip_requested() && (m_tracker == nullptr || !m_tracker->filter_matched())) {
        // Asked to run one path of a case that has none by that name: saying nothing would
        // report a run of nothing as a success.
        wrap_stringstream descr;
        descr << "no section path matches \"" << runtime_config::run_section() << '"';
        test_tools::tt_detail::check_impl(false, descr, __FILE__, __LINE__, test_tools::tt_detail::CHECK,
                                          test_tools::tt_detail::CHECK_MSG, 0);
    }
    return more;
}

namespace {

// A section or generated value met on a thread other than the case's: the tracker is the case
// thread's alone (two threads in it at once would corrupt it), so the section is not entered and
// the case fails, saying where.
// `own_frame`: the refused section's own context frame is this thread's innermost, and is no
// context of its refusal (the message names the section): it is left out while the failure is
// written.
void refuse_off_the_case_thread(char const* what, const_string name, char const* file, std::size_t line,
                                bool own_frame)
{
    wrap_stringstream descr;
    descr << what;
    if (!name.is_empty())
        descr << " \"" << name << '"';
    descr << " entered on a thread other than the test case's; sections belong to the test case's thread";
    struct outer_frames_only {
        context_frame* own;
        explicit outer_frames_only(bool hide) : own(hide ? ut_detail::g_innermost_context : nullptr)
        {
            if (own != nullptr)
                ut_detail::g_innermost_context = const_cast<context_frame*>(own->outer());
        }
        ~outer_frames_only()
        {
            if (own != nullptr)
                ut_detail::g_innermost_context = own;
        }
    } const hidden(own_frame);
    test_tools::tt_detail::check_impl(false, descr, file, line, test_tools::tt_detail::CHECK,
                                      test_tools::tt_detail::CHECK_MSG, 0);
}

} // namespace

bool section_enter(const_string name, char const* file, std::size_t line, std::size_t& depth)
{
    if (g_current_section_runs == nullptr)
        return true;
    if (!g_current_section_runs->on_owner_thread()) {
        refuse_off_the_case_thread("section", name, file, line, true);
        return false;
    }
    return g_current_section_runs->tracker().enter(name, file, line, depth);
}

std::size_t generated_value_enter(char const* file, std::size_t line, std::size_t count,
                                  generated_value_namer name_of, void const* generator)
{
    if (g_current_section_runs == nullptr)
        return 0;
    if (!g_current_section_runs->on_owner_thread()) {
        refuse_off_the_case_thread("generated value", const_string(), file, line, false);
        return 0;
    }
    return g_current_section_runs->tracker().generate(file, line, count, name_of, generator);
}

void write_section_context(std::ostream& output, void const* state)
{
    std::size_t const depth = *static_cast<std::size_t const*>(state);
    output << "section";
    if (depth != 0 && depth <= current_section_depth())
        output << " \"" << current_section(depth - 1).name << '"';
}

void section_leave(std::size_t depth, bool unwinding) noexcept
{
    if (g_current_section_runs == nullptr || depth == 0 || !g_current_section_runs->on_owner_thread())
        return;
    try {
        g_current_section_runs->tracker().leave(depth, unwinding);
    } catch (...) {
        // A log stream that throws must not end the program from a destructor.
    }
}

} // namespace ut_detail

namespace ut_detail {

// The sections of a test case run in a worker process, while the run's process replays what
// that worker recorded (isolated_runner.ipp); null otherwise.
std::vector<section_info> const* g_replayed_sections = nullptr;

} // namespace ut_detail

std::size_t current_section_depth()
{
    if (ut_detail::g_replayed_sections != nullptr)
        return ut_detail::g_replayed_sections->size();
    ut_detail::section_runs* runs = ut_detail::g_current_section_runs;
    // Another thread of the case is in no section: they are the case's thread's.
    if (runs == nullptr || !runs->has_tracker() || !runs->on_owner_thread())
        return 0;
    return runs->tracker().run_depth();
}

section_info current_section(std::size_t level)
{
    if (level >= current_section_depth())
        return section_info{const_string(), const_string(), const_string(), 0};
    if (ut_detail::g_replayed_sections != nullptr)
        return (*ut_detail::g_replayed_sections)[level];
    return ut_detail::g_current_section_runs->tracker().run_section(level);
}

void for_each_section_context(void (*write)(log_context_data const& context, void* state), void* state)
{
    std::size_t const depth = current_section_depth();
    for (std::size_t level = 0; level < depth; ++level) {
        section_info const section = current_section(level);
        std::string text = section.generated ? "generated value " : "section \"";
        text.append(section.name.begin(), section.name.size());
        if (!section.generated)
            text += '"';
        log_context_data const context{log_context_data::SCOPE, section.file, section.line,
                                       const_string(text)};
        write(context, state);
    }
}

} // namespace unit_test
} // namespace varno

#endif
