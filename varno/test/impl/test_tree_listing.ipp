// The listing of the test tree: one unit a line, or one JSON document for IDE test adapters.
#ifndef VARNO_TEST_IMPL_TEST_TREE_LISTING_IPP
#define VARNO_TEST_IMPL_TEST_TREE_LISTING_IPP

#include <varno/test/detail/test_tree_listing.hpp>

#include <varno/test/framework.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/json_text.hpp>
#include <varno/test/utils/utf8.hpp>

#include <cstring>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// What auto-registration told of a unit.
struct unit_notes {
    std::vector<char const*> labels;
    char const* disabled_reason = nullptr;
};

std::unordered_map<test_unit_id, unit_notes>& s_unit_notes()
{
    static std::unordered_map<test_unit_id, unit_notes> notes;
    return notes;
}

unit_notes const& notes_of(test_unit_id id)
{
    static unit_notes const none;
    auto const& notes = s_unit_notes();
    auto const found = notes.find(id);
    return found == notes.end() ? none : found->second;
}

// A name as one level of a run-test path: the characters that the selection reads as its own
// made ordinary by a '\'. Bytes that are not UTF-8 cannot reach the reader of a JSON text, so a
// run of them stands as a '*', which still selects the unit.
void append_selection_name(std::string& path, std::string const& name)
{
    auto const* p = reinterpret_cast<unsigned char const*>(name.data());
    auto const* const end = p + name.size();
    bool in_wildcard = false;
    while (p != end) {
        std::size_t const length = utf8_sequence_length(p, end);
        if (length == 0) {
            if (!in_wildcard)
                path += '*';
            in_wildcard = true;
            ++p;
            continue;
        }
        in_wildcard = false;
        if (length == 1 && *p != '\0' && std::strchr(",/*!@\\", *p) != nullptr)
            path += '\\';
        path.append(reinterpret_cast<char const*>(p), length);
        p += length;
    }
}

// Calls `write(unit, parent, depth, path)` for every unit beneath `suite`, in declaration order,
// a suite before its members. `path` selects exactly that unit: a leading '/' keeps a top-level
// name from also selecting the test cases of that name further down.
template <typename Write>
void walk(test_suite const& suite, std::size_t depth, std::string const& path, Write const& write)
{
    for (test_unit_id id : suite.members()) {
        test_unit const& unit = framework::get<test_unit>(id);
        std::string own = path + '/';
        append_selection_name(own, unit.p_name.get());
        write(unit, suite.p_id.get(), depth, own);
        if (unit.p_type == tut_suite)
            walk(framework::get<test_suite>(id), depth + 1, own, write);
    }
}

void write_json_labels(std::ostream& os, std::vector<char const*> const& labels)
{
    os << '[';
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i != 0)
            os << ',';
        write_json_text(os, labels[i], std::strlen(labels[i]));
    }
    os << ']';
}

} // namespace

void test_tree_listing::note_labels(test_unit_id id, char const* const* labels, std::size_t count)
{
    if (count != 0)
        s_unit_notes()[id].labels.assign(labels, labels + count);
}

void test_tree_listing::note_disabled(test_unit_id id, char const* reason)
{
    s_unit_notes()[id].disabled_reason = reason;
}

void test_tree_listing::write_plain(std::ostream& os, test_suite const& master)
{
    walk(master, 0, std::string(), [&os](test_unit const& unit, test_unit_id, std::size_t depth, std::string const&) {
        os << std::string(depth * 4, ' ') << unit.p_name.get() << (unit.p_type == tut_suite ? "/" : "");
        unit_notes const& notes = notes_of(unit.p_id);
        for (char const* label : notes.labels)
            os << " @" << label;
        if (char const* reason = notes.disabled_reason) {
            // One line per unit: a reason's line ends would start lines of their own.
            os << " (disabled";
            if (*reason != '\0') {
                os << ": ";
                for (char const* c = reason; *c != '\0'; ++c)
                    os << (*c == '\n' || *c == '\r' ? ' ' : *c);
            }
            os << ')';
        }
        os << '\n';
    });
}

void test_tree_listing::write_json(std::ostream& to, test_suite const& master)
{
    // Numbers as JSON writes them, whatever locale or format the program gave the stream.
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "{\"version\":1,\"master\":{\"id\":" << master.p_id.get() << ",\"name\":";
    write_json_text(os, master.p_name.get());
    os << "},\"units\":[";
    bool first = true;
    walk(master, 0, std::string(),
         [&os, &first](test_unit const& unit, test_unit_id parent, std::size_t, std::string const& path) {
             os << (first ? "\n" : ",\n") << "{\"id\":" << unit.p_id.get() << ",\"type\":\""
                << (unit.p_type == tut_suite ? "suite" : "case") << "\",\"parent\":" << parent << ",\"path\":";
             first = false;
             write_json_text(os, path);
             os << ",\"name\":";
             write_json_text(os, unit.p_name.get());
             const_string const file = unit.p_file_name.get();
             if (file.is_empty()) {
                 os << ",\"file\":null,\"line\":null";
             } else {
                 os << ",\"file\":";
                 write_json_text(os, file.begin(), file.size());
                 os << ",\"line\":" << unit.p_line_num.get();
             }
             unit_notes const& notes = notes_of(unit.p_id);
             os << ",\"labels\":";
             write_json_labels(os, notes.labels);
             os << ",\"enabled\":" << (notes.disabled_reason == nullptr ? "true" : "false");
             if (notes.disabled_reason != nullptr) {
                 os << ",\"disabled_reason\":";
                 write_json_text(os, notes.disabled_reason, std::strlen(notes.disabled_reason));
             }
             os << '}';
         });
    os << "\n]}\n";
    std::string const document = os.str();
    to.write(document.data(), static_cast<std::streamsize>(document.size()));
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
