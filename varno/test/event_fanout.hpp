// The one object that hands each event of a run to every listener, in registration order. The run
// loop, the relays of the framework and the isolated runner's replay all send through it.
#ifndef VARNO_TEST_EVENT_FANOUT_HPP
#define VARNO_TEST_EVENT_FANOUT_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/events.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace varno {
namespace unit_test {

class test_observer;

class VARNO_TEST_DECL event_fanout {
public:
    event_fanout();
    ~event_fanout();

    event_fanout(event_fanout const&) = delete;
    event_fanout& operator=(event_fanout const&) = delete;

    // Appended after the others; no check for duplicates (the observer interface has none).
    void add(test_event_listener& listener);
    // An observer hears through an adapter the fan-out owns; one that is a listener itself (the
    // library's own) is added as that listener.
    void add_observer(test_observer& observer);
    // Every registration of `listener` (or of the observer `listener` adapts) is taken out.
    void remove(test_event_listener const& listener);
    void remove_observer(test_observer const& observer);
    void clear();

    std::vector<test_event_listener*> const& listeners() const { return m_listeners; }
    bool empty() const { return m_listeners.empty(); }

    // Whether any listener asks for each passed check, or for the cases' times.
    bool hears_passed_assertions() const;
    bool shows_unit_times() const;
    bool reads_details_of(bool passed) const;

    // Each sends the event to every listener. Inline, so that the run loop calls each listener
    // directly.
    void run_start(run_start_event const& ev) const { send(&test_event_listener::on_run_start, ev); }
    void run_finish(run_finish_event const& ev) const { send(&test_event_listener::on_run_finish, ev); }
    void run_aborted(run_aborted_event const& ev) const { send(&test_event_listener::on_run_aborted, ev); }
    void unit_start(unit_start_event const& ev) const { send(&test_event_listener::on_unit_start, ev); }
    void unit_finish(unit_finish_event const& ev) const { send(&test_event_listener::on_unit_finish, ev); }
    void unit_skipped(unit_skipped_event const& ev) const { send(&test_event_listener::on_unit_skipped, ev); }
    void case_skip(case_skip_event const& ev) const { send(&test_event_listener::on_case_skip, ev); }
    void unit_aborted(unit_aborted_event const& ev) const { send(&test_event_listener::on_unit_aborted, ev); }
    void assertion(assertion_event const& ev) const { send(&test_event_listener::on_assertion, ev); }
    void message(message_event const& ev) const { send(&test_event_listener::on_message, ev); }
    void error(error_event const& ev) const { send(&test_event_listener::on_error, ev); }
    void section_start(section_event const& ev) const { send(&test_event_listener::on_section_start, ev); }
    void section_finish(section_event const& ev) const { send(&test_event_listener::on_section_finish, ev); }

private:
    template <typename Event>
    void send(void (test_event_listener::*hear)(Event const&), Event const& ev) const
    {
        for (test_event_listener* l : m_listeners)
            (l->*hear)(ev);
    }

    std::vector<test_event_listener*> m_listeners;
    // The adapters of the observers added, each owned here until its observer is taken out.
    std::vector<std::unique_ptr<test_event_listener>> m_adapters;
};

} // namespace unit_test
} // namespace varno

#endif
