// The XML log format: start and end tags of the test units, the entries and the caught errors,
// written as one run of characters with every text escaped.
#ifndef VARNO_TEST_IMPL_XML_LOG_FORMATTER_IPP
#define VARNO_TEST_IMPL_XML_LOG_FORMATTER_IPP

#include <varno/test/output/xml_log_formatter.hpp>

#include <varno/test/detail/build_info.hpp>
#include <varno/test/detail/output_helpers.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>
#include <varno/test/utils/xml_printer.hpp>

#include <ostream>
#include <stdexcept>

namespace varno {
namespace unit_test {
namespace output {

namespace {

// Element names of the entry types, indexed by the type.
char const* const s_entry_tags[] = {"Info", "Message", "Warning", "Error", "FatalError"};

// A context scope as a child element of the entry or caught error it belongs to.
void print_context(std::ostream& ostr, log_context_data const& context)
{
    ostr << "<Context file" << attr_value() << context.m_file << " line" << attr_value() << context.m_line
         << '>' << pcdata() << context.m_message << "</Context>";
}

} // namespace

xml_log_formatter::~xml_log_formatter() = default;

void xml_log_formatter::log_start(std::ostream& ostr, counter_t)
{
    ostr << "<TestLog>";
}

void xml_log_formatter::log_finish(std::ostream& ostr)
{
    ostr << "</TestLog>";
}

void xml_log_formatter::log_build_info(std::ostream& ostr)
{
    ostr << "<BuildInfo"
         << " platform" << attr_value() << build_info::platform() << " compiler" << attr_value()
         << build_info::compiler() << " stl" << attr_value() << build_info::standard_library() << " varno=\""
         << build_info::version_major << '.' << build_info::version_minor << '.' << build_info::version_patch
         << "\"/>";
}

void xml_log_formatter::test_unit_start(std::ostream& ostr, test_unit const& tu)
{
    ostr << '<' << unit_element_name(tu) << " name" << attr_value() << tu.p_name.get() << '>';
}

void xml_log_formatter::test_unit_finish(std::ostream& ostr, test_unit const& tu, unsigned long elapsed)
{
    if (tu.p_type == tut_case)
        ostr << "<TestingTime>" << elapsed << "</TestingTime>";
    ostr << "</" << unit_element_name(tu) << '>';
}

void xml_log_formatter::test_unit_skipped(std::ostream& ostr, test_unit const& tu)
{
    ostr << '<' << unit_element_name(tu) << " name" << attr_value() << tu.p_name.get() << " skipped"
         << attr_value() << "yes"
         << "/>";
}

// Inside the case's element, which started already: <Skipped file=".." line="..">reason</Skipped>.
void xml_log_formatter::test_case_skipped(std::ostream& ostr, test_unit const&, const_string reason,
                                          const_string file, std::size_t line)
{
    ostr << "<Skipped file" << attr_value() << file << " line" << attr_value() << line << '>' << pcdata()
         << reason << "</Skipped>";
}

void xml_log_formatter::log_exception(std::ostream& ostr, log_checkpoint_data const& checkpoint_data,
                                      const_string explanation)
{
    ostr << "<Exception name" << attr_value() << current_test_case_name() << '>' << pcdata() << explanation;
    if (!checkpoint_data.m_message.empty()) {
        ostr << "<LastCheckpoint file" << attr_value() << checkpoint_data.m_file << " line" << attr_value()
             << checkpoint_data.m_line << '>' << pcdata() << checkpoint_data.m_message << "</LastCheckpoint>";
    }
    // The sections of the path the error happened on, as a failed check shows its context.
    for_each_section_context([](log_context_data const& context,
                                void* out) { print_context(*static_cast<std::ostream*>(out), context); },
                             &ostr);
    ostr << "</Exception>";
}

void xml_log_formatter::log_entry_start(std::ostream& ostr, log_entry_data const& entry_data,
                                        log_entry_types let)
{
    // A type outside the table would index past it; such an entry gets no element of its own.
    if (static_cast<unsigned>(let) >= sizeof s_entry_tags / sizeof s_entry_tags[0]) {
        m_curr_tag.clear();
        return;
    }
    m_curr_tag = s_entry_tags[let];
    ostr << '<' << m_curr_tag << " file" << attr_value() << entry_data.m_file << " line" << attr_value()
         << entry_data.m_line << '>';
}

void xml_log_formatter::log_entry_value(std::ostream& ostr, const_string value)
{
    ostr << pcdata() << value;
}

// Child elements of the entry's element; an entry without an element gets none. The last
// checkpoint belongs to a caught error alone: a failed check's element holds its text and the
// context scopes only.
void xml_log_formatter::log_entry_context(std::ostream& ostr, log_context_data const& context)
{
    if (m_curr_tag.is_empty() || context.m_kind == log_context_data::CHECKPOINT)
        return;
    print_context(ostr, context);
}

void xml_log_formatter::log_entry_finish(std::ostream& ostr)
{
    if (!m_curr_tag.is_empty())
        ostr << "</" << m_curr_tag << '>';
    m_curr_tag.clear();
}

void xml_log_formatter::section_start(std::ostream& ostr, section_info const& section)
{
    ostr << "<Section name" << attr_value() << section.name << " file" << attr_value() << section.file
         << " line" << attr_value() << section.line << '>';
}

void xml_log_formatter::section_finish(std::ostream& ostr, section_info const&)
{
    ostr << "</Section>";
}

} // namespace output
} // namespace unit_test
} // namespace varno

#endif
