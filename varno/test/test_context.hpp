// The context of failures: scoped messages (the current iteration, row, input, section) that are
// shown with every failed check made while they are in scope.
//
// A scope entry is a context_frame on the stack of the code that opens it. Opening and closing
// one costs a few stores; its text is written only when a failure inside its scope is logged, by
// a writer function the frame holds, so a passing check inside a context scope pays nothing for
// it. Each thread has its own stack of frames.
//
// For users, two macros; the message may be a `<<` chain, evaluated only on a failure:
//
//     VARNO_TEST_INFO("row " << i);            // in scope until the end of the enclosing block
//     VARNO_TEST_CONTEXT("input " << text) {   // in scope for the statement or block that follows
//         VARNO_CHECK(parse(text));
//     }
//
// For the library's own facilities (a generated test case naming its sample, a section naming
// its path), a frame is made directly:
//
//     void write_path(std::ostream& out, void const* state) { out << *static_cast<std::string const*>(state);
//     }
//     ...
//     varno::unit_test::context_frame frame(&write_path, &path, __FILE__, __LINE__);   // pushed
//     ...                                                                              // popped at '}'
//
// The frame keeps `state` and `file` by address: both must outlive it. A frame opened often at one
// place may take a static `context_site` (writer, file, line) instead, one store for the three. The log core reads the
// frames of the failing thread, outermost first, and hands each to the log formatter
// (unit_test_log_formatter::log_entry_context).
#ifndef VARNO_TEST_TEST_CONTEXT_HPP
#define VARNO_TEST_TEST_CONTEXT_HPP

#include <varno/test/detail/config.hpp>

#include <cwchar> // std::size_t, without the std::byte operators of <cstddef>
#include <ostream>
#include <type_traits>

namespace varno {
namespace unit_test {

class context_frame;

namespace ut_detail {
// The innermost open frame of this thread; null when there is none. Exported and mutable: a
// context scope around checks opens and closes its frame inline, without a call into the library.
VARNO_TEST_DECL extern VARNO_TEST_THREAD_LOCAL context_frame* g_innermost_context;
} // namespace ut_detail

// Writes a frame's text; `state` is the pointer the frame was made with. It may throw: the log
// then shows a placeholder in place of the text.
using context_writer = void (*)(std::ostream& output, void const* state);

// What is the same for every frame opened at one place: the writer and the position. The macros
// make one static record per place, so opening their frame costs three stores.
struct context_site {
    context_writer write;
    char const* file;
    std::size_t line;
};

class context_frame {
public:
    using writer = context_writer;

    // Opens the frame on this thread: it is the innermost until it is destroyed.
    context_frame(writer write, void const* state, char const* file, std::size_t line) noexcept
        : m_site(&m_own_site), m_state(state), m_outer(ut_detail::g_innermost_context),
          m_own_site{write, file, line}
    {
        ut_detail::g_innermost_context = this;
    }
    // The same with a site that outlives the frame (a static record).
    context_frame(context_site const& site, void const* state) noexcept
        : m_site(&site), m_state(state), m_outer(ut_detail::g_innermost_context)
    {
        ut_detail::g_innermost_context = this;
    }
    // Frames close in the reverse order of opening, as scopes do.
    ~context_frame() { ut_detail::g_innermost_context = m_outer; }

    context_frame(context_frame const&) = delete;
    context_frame& operator=(context_frame const&) = delete;

    void write(std::ostream& output) const { m_site->write(output, m_state); }
    char const* file() const { return m_site->file; }
    std::size_t line() const { return m_site->line; }
    // The frame that was innermost when this one opened; null for the outermost.
    context_frame const* outer() const { return m_outer; }

    // The innermost open frame of the calling thread, or null.
    static context_frame const* innermost() { return ut_detail::g_innermost_context; }

private:
    context_site const* m_site;
    void const* m_state;
    context_frame* m_outer;
    context_site m_own_site; // used by the first constructor only
};

namespace ut_detail {

// Writes the text of a frame whose state is the function object that makes it.
template <typename Make> void write_made(std::ostream& output, void const* make)
{
    (*static_cast<Make const*>(make))(output);
}

// A frame whose text is made by a function object (the macros' lambda), kept beside it. `site`
// gives the static record of the place for the function object's type.
template <typename Make> class lazy_context {
public:
    template <typename Site>
    lazy_context(Make make, Site const& site) noexcept
        : m_make(make), m_frame(site(static_cast<Make*>(nullptr)), &m_make)
    {
    }
    lazy_context(lazy_context const&) = delete;
    lazy_context& operator=(lazy_context const&) = delete;

private:
    Make m_make;
    context_frame m_frame;
};

// Made in place where it is returned to, so the frame's address never changes.
template <typename Make, typename Site> lazy_context<Make> make_lazy_context(Make make, Site const& site) noexcept
{
    return lazy_context<Make>(make, site);
}

// Restores the frame stack of this thread to `innermost`, for a run loop whose test body was
// left by a jump that skipped the destructors of its frames.
inline void reset_context(context_frame* innermost)
{
    g_innermost_context = innermost;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#define VARNO_TEST_CONTEXT_JOIN_(a, b) a##b
#define VARNO_TEST_CONTEXT_JOIN(a, b) VARNO_TEST_CONTEXT_JOIN_(a, b)

// A frame whose text the statements (given `varno_context_output`, the stream) write.
#define VARNO_TEST_CONTEXT_WRITE_(...)                                                                       \
    ::varno::unit_test::ut_detail::make_lazy_context(                                                        \
        [&](::std::ostream& varno_context_output) { __VA_ARGS__; },                                          \
        [](auto* varno_make) -> ::varno::unit_test::context_site const& {                                    \
            static constexpr ::varno::unit_test::context_site varno_site{                                    \
                &::varno::unit_test::ut_detail::write_made<::std::remove_pointer_t<decltype(varno_make)>>,   \
                __FILE__, __LINE__};                                                                         \
            return varno_site;                                                                               \
        })

#define VARNO_TEST_CONTEXT_MAKE_(message) VARNO_TEST_CONTEXT_WRITE_(varno_context_output << message)

// The message is shown with every failure until the end of the enclosing block.
#define VARNO_TEST_INFO(message)                                                                             \
    auto const VARNO_TEST_CONTEXT_JOIN(varno_test_info_, __LINE__) = VARNO_TEST_CONTEXT_MAKE_(message)

// The message is shown with every failure in the statement (or block) that follows.
#define VARNO_TEST_CONTEXT(message)                                                                          \
    if (auto const varno_test_context_scope = VARNO_TEST_CONTEXT_MAKE_(message); false) {                    \
    } else

#endif
