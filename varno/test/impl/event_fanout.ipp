// The fan-out of the run's events, and the adapter through which an observer hears them in the
// calls and the order of the observer interface.
#ifndef VARNO_TEST_IMPL_EVENT_FANOUT_IPP
#define VARNO_TEST_IMPL_EVENT_FANOUT_IPP

#include <varno/test/event_fanout.hpp>

#include <varno/test/test_observer.hpp>

#include <algorithm>

namespace varno {
namespace unit_test {

namespace {

// An observer as a listener: each event it has a call for becomes that call, the others (sections,
// messages) it never hears. A bare outcome or a detailed one is one assertion_result alike.
class observer_adapter : public test_event_listener {
public:
    explicit observer_adapter(test_observer& observer) : m_observer(observer) {}

    test_observer const& observer() const { return m_observer; }

    void on_run_start(run_start_event const& ev) override { m_observer.test_start(ev.test_cases_amount); }
    void on_run_finish(run_finish_event const&) override { m_observer.test_finish(); }
    void on_run_aborted(run_aborted_event const&) override { m_observer.test_aborted(); }
    void on_unit_start(unit_start_event const& ev) override { m_observer.test_unit_start(ev.unit); }
    void on_unit_finish(unit_finish_event const& ev) override { m_observer.test_unit_finish(ev.unit, ev.elapsed); }
    void on_unit_skipped(unit_skipped_event const& ev) override { m_observer.test_unit_skipped(ev.unit); }
    void on_case_skip(case_skip_event const& ev) override
    {
        m_observer.test_case_skipped(ev.unit, ev.reason, ev.file, ev.line);
    }
    void on_unit_aborted(unit_aborted_event const& ev) override { m_observer.test_unit_aborted(ev.unit); }
    void on_assertion(assertion_event const& ev) override { m_observer.assertion_result(ev.passed); }
    void on_error(error_event const& ev) override { m_observer.exception_caught(ev.error); }

    // An observer is told of every passed check, as the interface promises, and of no check's texts.
    bool hears_passed_assertions() const override { return true; }
    bool reads_details_of(bool) const override { return false; }

private:
    test_observer& m_observer;
};

} // namespace

event_fanout::event_fanout() = default;
event_fanout::~event_fanout() = default;

void event_fanout::add(test_event_listener& listener)
{
    m_listeners.push_back(&listener);
}

void event_fanout::add_observer(test_observer& observer)
{
    if (test_event_listener* own = dynamic_cast<test_event_listener*>(&observer)) {
        add(*own);
        return;
    }
    m_adapters.push_back(std::unique_ptr<test_event_listener>(new observer_adapter(observer)));
    m_listeners.push_back(m_adapters.back().get());
}

void event_fanout::remove(test_event_listener const& listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), &listener), m_listeners.end());
}

void event_fanout::remove_observer(test_observer const& observer)
{
    if (test_event_listener const* own = dynamic_cast<test_event_listener const*>(&observer)) {
        remove(*own);
        return;
    }
    for (auto it = m_adapters.begin(); it != m_adapters.end();) {
        if (&static_cast<observer_adapter const&>(**it).observer() == &observer) {
            remove(**it);
            it = m_adapters.erase(it);
        } else {
            ++it;
        }
    }
}

void event_fanout::clear()
{
    m_listeners.clear();
    m_adapters.clear();
}

bool event_fanout::hears_passed_assertions() const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [](test_event_listener const* l) { return l->hears_passed_assertions(); });
}

bool event_fanout::shows_unit_times() const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [](test_event_listener const* l) { return l->shows_unit_times(); });
}

bool event_fanout::reads_details_of(bool passed) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [passed](test_event_listener const* l) { return l->reads_details_of(passed); });
}

} // namespace unit_test
} // namespace varno

#endif
