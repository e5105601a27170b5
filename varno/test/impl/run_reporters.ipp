// The reporters of one run, made from the parameters and the table of reporters.
#ifndef VARNO_TEST_IMPL_RUN_REPORTERS_IPP
#define VARNO_TEST_IMPL_RUN_REPORTERS_IPP

#include <varno/test/detail/run_reporters.hpp>

#include <varno/test/detail/runtime_parameter_table.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/reporters/reporter.hpp>
#include <varno/test/run_results.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/utils/output_stream_guard.hpp>

#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <stdexcept>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

struct run_reporter {
    std::unique_ptr<reporter> the_reporter;
    // The stream made for it (a file, or standard output's buffer, or none for one that writes
    // its file itself); null when it writes on the report's stream.
    std::unique_ptr<std::ostream> stream;
    // The slowest cases of --show_slowest, which end a plain report only.
    bool ends_plain_report;
};

// They live until the process ends, as the log's and the report's files do: a listener may be
// told of an event during static destruction.
std::vector<run_reporter>& s_run_reporters()
{
    static std::vector<run_reporter>* the_inst = new std::vector<run_reporter>;
    return *the_inst;
}

std::unique_ptr<std::ostream> open_stream(std::string const& file, std::string const& description)
{
    std::unique_ptr<std::ostream> stream;
    if (file.empty()) {
        // Its own stream over standard output's buffer: what it writes keeps its place among
        // the log's lines, and no format it sets reaches the program's std::cout.
        stream = std::make_unique<std::ostream>(std::cout.rdbuf());
        name_output(stream.get(), "the standard output");
    } else {
        auto opened = std::make_unique<std::ofstream>(file, std::ios::out | std::ios::trunc);
        if (!*opened)
            throw std::logic_error(description + " could not be opened for writing");
        name_output(opened.get(), description);
        stream = std::move(opened);
    }
    // Machine-read outputs write numbers with a dot and no grouping, whatever the program's locale.
    stream->imbue(std::locale::classic());
    return stream;
}

reporter_entry const& named(std::string const& name, std::string const& asked)
{
    reporter_entry const* entry = reporters::find(name);
    if (entry == nullptr)
        throw std::logic_error("--reporter=" + shown_parameter_text(asked) + ": no reporter is called \"" +
                               shown_parameter_text(name) + "\"; --list_reporters lists them");
    return *entry;
}

// A reporter the parameters ask for, known before any output is opened.
struct asked_reporter {
    reporter_entry const* entry;
    // Empty for one that writes on standard output or on the report's stream.
    std::string file;
    // The slowest cases of --show_slowest, written on the report's stream.
    bool on_report_stream;

    std::string description() const { return std::string("the ") + entry->file_noun + " file \"" + file + '"'; }
};

// Every reporter asked for, in the order they are made. An unknown name, or a reporter that needs
// a file and has none, is refused here, before any output's file is opened.
std::vector<asked_reporter> asked_reporters()
{
    check_reporter_names();
    std::vector<asked_reporter> asked;
    if (!runtime_config::junit_file().empty())
        asked.push_back(asked_reporter{&named("junit", "junit"), runtime_config::junit_file(), false});
    if (!runtime_config::html_report().empty())
        asked.push_back(asked_reporter{&named("html", "html"), runtime_config::html_report(), false});
    if (runtime_config::show_slowest() > 0)
        asked.push_back(asked_reporter{&named("slowest", "slowest"), std::string(), true});
    for (std::string const& text : runtime_config::reporters_asked()) {
        std::string::size_type const colon = text.find(':');
        std::string const name = text.substr(0, colon);
        reporter_entry const& entry = named(name, text);
        std::string file = colon == std::string::npos ? std::string() : text.substr(colon + 1);
        if (entry.writes_its_file && file.empty())
            throw std::logic_error(std::string("--reporter=") + entry.name + ": the " + entry.name +
                                   " reporter writes a file of its own; name it, --reporter=" + entry.name +
                                   ":FILE");
        asked.push_back(asked_reporter{&entry, std::move(file), false});
    }
    return asked;
}

void open_one(asked_reporter const& asked, std::ostream& report_stream, claim_output_file claim, void* context)
{
    reporter_entry const& entry = *asked.entry;
    std::string const description = asked.description();
    run_reporter r{nullptr, nullptr, asked.on_report_stream};
    if (entry.writes_its_file) {
        // A stream it never writes, for the base's sake.
        r.stream = std::make_unique<std::ostream>(nullptr);
        r.the_reporter = entry.make(reporter_target{*r.stream, asked.file});
        name_output(r.the_reporter.get(), description);
    } else if (asked.on_report_stream) {
        r.the_reporter = entry.make(reporter_target{report_stream, std::string()});
    } else {
        r.stream = open_stream(asked.file, description);
        r.the_reporter = entry.make(reporter_target{*r.stream, asked.file});
    }
    if (!asked.file.empty())
        claim(context, asked.file, description);
    s_run_reporters().push_back(std::move(r));
}

} // namespace

void claim_run_reporter_files(claim_output_file claim, void* context)
{
    if (!s_run_reporters().empty())
        return;
    for (asked_reporter const& asked : asked_reporters())
        if (!asked.file.empty())
            claim(context, asked.file, asked.description());
}

void open_run_reporters(std::ostream& report_stream, claim_output_file claim, void* context)
{
    if (!s_run_reporters().empty())
        return;
    for (asked_reporter const& asked : asked_reporters())
        open_one(asked, report_stream, claim, context);
}

bool run_reporters_read_records()
{
    return run_results.has_listeners();
}

void register_run_reporters()
{
    for (run_reporter& r : s_run_reporters())
        framework::register_listener(*r.the_reporter);
}

void finish_run_reporters(bool report_is_plain)
{
    for (run_reporter& r : s_run_reporters())
        if (report_is_plain || !r.ends_plain_report)
            r.the_reporter->finish();
}

void close_run_reporters()
{
    for (run_reporter& r : s_run_reporters()) {
        if (!r.the_reporter->close())
            note_output_failure(r.the_reporter.get());
        if (r.stream && r.stream->rdbuf() != nullptr) {
            output_stream_guard const guard(*r.stream);
            r.stream->flush();
            if (auto* file = dynamic_cast<std::ofstream*>(r.stream.get())) {
                file->close();
                if (file->fail())
                    note_output_failure(file);
            }
        }
    }
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
