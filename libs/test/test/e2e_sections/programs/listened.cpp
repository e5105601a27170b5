// A listener of the program's own hears every event of the run and writes each as a line: the
// sections entered and left, messages and warnings, every check (it asks for the passes too) with
// its texts, caught errors with their context, skips and aborts. Whether a case runs in the program's process or in a
// worker process, the listener hears the same events with the same texts, in the same order.
#include <varno/test/unit_test.hpp>
#include <varno/test/events.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/generators.hpp>

#include <iostream>
#include <stdexcept>
#include <string>

using namespace varno::unit_test;

namespace {

// Writes what it hears to standard output; the file names and lines read as the log's do.
struct every_event : test_event_listener {
    void on_unit_start(unit_start_event const& ev) override { std::cout << "| start " << ev.unit.p_name.get() << '\n'; }
    void on_unit_finish(unit_finish_event const& ev) override
    {
        std::cout << "| finish " << ev.unit.p_name.get() << '\n';
    }
    void on_unit_aborted(unit_aborted_event const& ev) override
    {
        std::cout << "| aborted " << ev.unit.p_name.get() << '\n';
    }
    void on_case_skip(case_skip_event const& ev) override
    {
        std::cout << "| skip " << ev.file << '(' << ev.line << "): " << ev.reason << '\n';
    }
    void on_section_start(section_event const& ev) override
    {
        std::cout << "| enter " << (ev.section.generated ? "value " : "section ") << ev.section.name << " ("
                  << ev.section.path << ") " << ev.section.file << '(' << ev.section.line << ")\n";
    }
    void on_section_finish(section_event const& ev) override { std::cout << "| leave " << ev.section.path << '\n'; }
    bool hears_passed_assertions() const override { return true; }
    void on_assertion(assertion_event const& ev) override
    {
        std::cout << (ev.passed ? "| passed at level " : "| failed at level ") << ev.level << ' ' << ev.file << '(' << ev.line << "): " << ev.message()
                  << '\n';
        if (ev.details != nullptr) {
            std::cout << "|   expression: " << ev.expression() << '\n';
            for (std::size_t i = 0; i < ev.details->operand_count(); ++i) {
                event_operand const op = ev.details->operand(i);
                std::cout << "|   operand: " << op.expression << " = " << op.value << '\n';
            }
            std::cout << "|   section path: " << ev.section_path() << '\n';
        }
        context_of(ev.context());
    }
    void on_message(message_event const& ev) override
    {
        std::cout << "| message at level " << ev.level << ' ' << ev.file << '(' << ev.line << "): " << ev.message()
                  << '\n';
        context_of(ev.context());
    }
    void on_error(error_event const& ev) override
    {
        std::cout << "| error " << ev.error.code() << ": " << ev.error.what() << '\n';
        context_of(ev.context());
    }

    static void context_of(std::vector<context_line> const& lines)
    {
        for (context_line const& l : lines)
            std::cout << "|   context " << l.kind << ' ' << l.file << '(' << l.line << "): " << l.message << '\n';
    }
};

every_event s_listener;

void sections_and_messages()
{
    VARNO_MESSAGE("before any section");
    int value = 1;
    VARNO_SECTION("grow")
    {
        value += 1;
        VARNO_MESSAGE("grown to " << value);
        VARNO_TEST_INFO("value is " << value);
        VARNO_CHECK_EQUAL(value, 3);
        VARNO_SECTION("then warn")
        {
            VARNO_WARN_MESSAGE(value > 5, "still small");
        }
    }
    VARNO_SECTION("keep")
    {
        VARNO_CHECKPOINT("kept at one");
        VARNO_CHECK(value == 1);
    }
}

void error_in_a_section()
{
    VARNO_SECTION("throws")
    {
        VARNO_CHECKPOINT("about to throw");
        throw std::runtime_error("thrown inside a section");
    }
    VARNO_SECTION("after")
    {
        VARNO_CHECK(true);
    }
}

void requirement_in_a_value()
{
    int const row = VARNO_GENERATE(1, 2);
    VARNO_REQUIRE_MESSAGE(row != 2, "row " << row << " is refused");
}

void skipped_in_a_section()
{
    VARNO_SECTION("not here")
    {
        VARNO_TEST_SKIP("no such device");
    }
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    framework::register_listener(s_listener);
    test_suite* master = VARNO_TEST_SUITE("listened");
    master->add(VARNO_TEST_CASE(&sections_and_messages), 0, 0);
    master->add(VARNO_TEST_CASE(&error_in_a_section), 0, 0);
    master->add(VARNO_TEST_CASE(&requirement_in_a_value), 0, 0);
    master->add(VARNO_TEST_CASE(&skipped_in_a_section), 0, 0);
    return master;
}
