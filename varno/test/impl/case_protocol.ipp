// The messages between a worker process and the run's process: encoding on the sender's
// side, validating decoding on the receiver's.
#ifndef VARNO_TEST_IMPL_CASE_PROTOCOL_IPP
#define VARNO_TEST_IMPL_CASE_PROTOCOL_IPP

#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/execution_monitor.hpp>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace case_protocol {

namespace {

std::size_t const HEADER_SIZE = 8;
// The payload of case_end: level, elapsed time, standard output's and error's sizes.
std::uint32_t const CASE_END_SIZE = 4 + 3 * 8;

// A cursor over one message's payload: every read checks that the bytes are there.
class payload_reader {
public:
    payload_reader(char const* data, std::size_t size) : m_data(data), m_left(size) {}

    bool u32(std::uint32_t& v) { return raw(&v, sizeof v); }
    bool u64(std::uint64_t& v) { return raw(&v, sizeof v); }
    bool str(const_string& s)
    {
        std::uint32_t length = 0;
        if (!u32(length) || length > m_left)
            return false;
        s = const_string(m_data, length);
        m_data += length;
        m_left -= length;
        return true;
    }
    bool at_end() const { return m_left == 0; }

private:
    bool raw(void* to, std::size_t n)
    {
        if (n > m_left)
            return false;
        std::memcpy(to, m_data, n);
        m_data += n;
        m_left -= n;
        return true;
    }

    char const* m_data;
    std::size_t m_left;
};

bool valid_level(std::uint32_t raw)
{
    int const level = static_cast<int>(raw);
    return level >= log_successful_tests && level <= log_nothing;
}

bool valid_entry_type(std::uint32_t raw)
{
    return raw <= unit_test_log_formatter::VARNO_UTL_ET_FATAL_ERROR;
}

bool valid_error_code(std::uint32_t raw)
{
    switch (raw) {
    case execution_exception::no_error:
    case execution_exception::user_error:
    case execution_exception::cpp_exception_error:
    case execution_exception::system_error:
    case execution_exception::timeout_error:
    case execution_exception::user_fatal_error:
    case execution_exception::system_fatal_error:
        return true;
    default:
        return false;
    }
}

// A header no message of the protocol has: an unknown type, a payload beyond the limit, an end of
// another size than its fields'.
bool header_fault(std::uint32_t type, std::uint32_t length)
{
    return length > MAX_PAYLOAD || type < assertion_passed || type > capture_failed ||
           (type == case_end && length != CASE_END_SIZE);
}

// Decodes one message's payload; false when it breaks the rules.
bool dispatch(std::uint32_t type, payload_reader in, receiver& to)
{
    switch (type) {
    case assertion_passed: {
        std::uint64_t count = 0;
        if (!in.u64(count) || !in.at_end())
            return false;
        to.assertion_passed(static_cast<counter_t>(count));
        return true;
    }
    case assertion_failed:
    case unit_aborted:
    case capture_failed:
        if (!in.at_end())
            return false;
        if (type == assertion_failed)
            to.assertion_failed();
        else if (type == unit_aborted)
            to.unit_aborted();
        else
            to.capture_failed();
        return true;
    case entry_finish: {
        std::uint32_t sink = 0;
        if (!in.u32(sink) || !in.at_end())
            return false;
        to.entry_finish(sink);
        return true;
    }
    case exception_caught: {
        std::uint32_t code = 0;
        const_string what;
        if (!in.u32(code) || !in.str(what) || !in.at_end() || !valid_error_code(code))
            return false;
        to.exception_caught(code, what);
        return true;
    }
    case entry_start: {
        const_string file;
        std::uint64_t line = 0;
        std::uint32_t sink = 0, level = 0, entry_type = 0;
        if (!in.u32(sink) || !in.str(file) || !in.u64(line) || !in.u32(level) || !in.u32(entry_type) ||
            !in.at_end() || !valid_level(level) || !valid_entry_type(entry_type))
            return false;
        log_entry_data data;
        data.m_file.assign(file.begin(), file.end());
        data.m_line = static_cast<std::size_t>(line);
        data.m_level = static_cast<log_level>(static_cast<int>(level));
        to.entry_start(sink, data, static_cast<unit_test_log_formatter::log_entry_types>(entry_type));
        return true;
    }
    case entry_value: {
        std::uint32_t sink = 0;
        const_string value;
        if (!in.u32(sink) || !in.str(value) || !in.at_end())
            return false;
        to.entry_value(sink, value);
        return true;
    }
    case entry_context: {
        std::uint32_t sink = 0, kind = 0;
        const_string file, message;
        std::uint64_t line = 0;
        if (!in.u32(sink) || !in.u32(kind) || !in.str(file) || !in.u64(line) || !in.str(message) ||
            !in.at_end() || kind > log_context_data::CHECKPOINT)
            return false;
        log_context_data const context{static_cast<log_context_data::context_kind>(kind), file,
                                       static_cast<std::size_t>(line), message};
        to.entry_context(sink, context);
        return true;
    }
    case log_exception: {
        std::uint32_t sink = 0;
        const_string file, message, explanation;
        std::uint64_t line = 0;
        if (!in.u32(sink) || !in.str(file) || !in.u64(line) || !in.str(message) || !in.str(explanation) ||
            !in.at_end())
            return false;
        log_checkpoint_data checkpoint;
        checkpoint.m_file.assign(file.begin(), file.end());
        checkpoint.m_line = static_cast<std::size_t>(line);
        checkpoint.m_message.assign(message.begin(), message.end());
        to.log_exception(sink, checkpoint, explanation);
        return true;
    }
    case section_start:
    case section_finish: {
        std::uint32_t sink = 0;
        const_string name, path, file;
        std::uint64_t line = 0;
        if (!in.u32(sink) || !in.str(name) || !in.str(path) || !in.str(file) || !in.u64(line) || !in.at_end())
            return false;
        section_info const section{name, path, file, static_cast<std::size_t>(line)};
        to.section_event(sink, section, type == section_start);
        return true;
    }
    case case_skipped: {
        const_string reason, file;
        std::uint64_t line = 0;
        if (!in.str(reason) || !in.str(file) || !in.u64(line) || !in.at_end())
            return false;
        to.case_skipped(reason, file, static_cast<std::size_t>(line));
        return true;
    }
    case sections: {
        std::uint32_t count = 0;
        if (!in.u32(count))
            return false;
        std::vector<section_info> list;
        for (std::uint32_t i = 0; i < count; ++i) {
            section_info s{const_string(), const_string(), const_string(), 0};
            std::uint64_t line = 0;
            std::uint32_t generated = 0;
            if (!in.str(s.name) || !in.str(s.path) || !in.str(s.file) || !in.u64(line) || !in.u32(generated))
                return false;
            s.line = static_cast<std::size_t>(line);
            s.generated = generated != 0;
            list.push_back(s);
        }
        if (!in.at_end())
            return false;
        to.current_sections(list);
        return true;
    }
    case section_paths: {
        std::uint64_t passed = 0, failed = 0;
        if (!in.u64(passed) || !in.u64(failed) || !in.at_end())
            return false;
        to.section_paths(static_cast<counter_t>(passed), static_cast<counter_t>(failed));
        return true;
    }
    case checkpoint: {
        const_string file, message;
        std::uint64_t line = 0;
        if (!in.str(file) || !in.u64(line) || !in.str(message) || !in.at_end())
            return false;
        log_checkpoint_data cp;
        cp.m_file.assign(file.begin(), file.end());
        cp.m_line = static_cast<std::size_t>(line);
        cp.m_message.assign(message.begin(), message.end());
        to.checkpoint(cp);
        return true;
    }
    case case_end: {
        std::uint32_t level = 0;
        std::uint64_t elapsed = 0, stdout_size = 0, stderr_size = 0;
        if (!in.u32(level) || !in.u64(elapsed) || !in.u64(stdout_size) || !in.u64(stderr_size) ||
            !in.at_end())
            return false;
        int const error_level = static_cast<int>(level);
        // The unit test monitor's levels run from 1 down to -6.
        if (error_level > 1 || error_level < -6)
            return false;
        to.case_end(error_level, static_cast<unsigned long>(elapsed));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void writer::header(message_type type, std::size_t payload)
{
    u32(type);
    u32(static_cast<std::uint32_t>(payload));
}

void writer::u32(std::uint32_t v)
{
    m_buffer.append(reinterpret_cast<char const*>(&v), sizeof v);
}

void writer::u64(std::uint64_t v)
{
    m_buffer.append(reinterpret_cast<char const*>(&v), sizeof v);
}

void writer::str(const_string s)
{
    u32(static_cast<std::uint32_t>(s.size()));
    m_buffer.append(s.begin(), s.size());
}

void writer::assertion_passed(counter_t count)
{
    header(case_protocol::assertion_passed, 8);
    u64(count);
}

void writer::assertion_failed()
{
    header(case_protocol::assertion_failed, 0);
    flush();
}

void writer::exception_caught(std::uint32_t code, const_string what)
{
    header(case_protocol::exception_caught, 8 + what.size());
    u32(code);
    str(what);
    flush();
}

void writer::unit_aborted()
{
    header(case_protocol::unit_aborted, 0);
    flush();
}

void writer::entry_start(unsigned sink, log_entry_data const& data,
                         unit_test_log_formatter::log_entry_types type)
{
    header(case_protocol::entry_start, 4 + 4 + data.m_file.size() + 16);
    u32(sink);
    str(const_string(data.m_file.data(), data.m_file.size()));
    u64(data.m_line);
    u32(static_cast<std::uint32_t>(data.m_level));
    u32(static_cast<std::uint32_t>(type));
}

void writer::entry_value(unsigned sink, const_string value)
{
    // A value too long for one message goes as several: the formatter sees the same text.
    std::size_t const piece = MAX_PAYLOAD - 8;
    while (value.size() > piece) {
        entry_value(sink, const_string(value.begin(), piece));
        value.trim_left(piece);
    }
    header(case_protocol::entry_value, 8 + value.size());
    u32(sink);
    str(value);
    if (m_buffer.size() >= 64 * 1024)
        flush();
}

void writer::entry_context(unsigned sink, log_context_data const& context)
{
    header(case_protocol::entry_context, 16 + context.m_file.size() + 8 + context.m_message.size());
    u32(sink);
    u32(static_cast<std::uint32_t>(context.m_kind));
    str(context.m_file);
    u64(context.m_line);
    str(context.m_message);
}

void writer::entry_finish(unsigned sink)
{
    header(case_protocol::entry_finish, 4);
    u32(sink);
    flush();
}

void writer::log_exception(unsigned sink, log_checkpoint_data const& checkpoint, const_string explanation)
{
    header(case_protocol::log_exception,
           16 + checkpoint.m_file.size() + 8 + checkpoint.m_message.size() + explanation.size());
    u32(sink);
    str(const_string(checkpoint.m_file.data(), checkpoint.m_file.size()));
    u64(checkpoint.m_line);
    str(const_string(checkpoint.m_message.data(), checkpoint.m_message.size()));
    str(explanation);
    flush();
}

void writer::section_event(unsigned sink, section_info const& section, bool start)
{
    header(start ? case_protocol::section_start : case_protocol::section_finish,
           4 + 12 + section.name.size() + section.path.size() + section.file.size() + 8);
    u32(sink);
    str(section.name);
    str(section.path);
    str(section.file);
    u64(section.line);
    flush();
}

void writer::case_skipped(const_string reason, const_string file, std::size_t line)
{
    header(case_protocol::case_skipped, 8 + reason.size() + file.size() + 8);
    str(reason);
    str(file);
    u64(line);
}

void writer::current_sections()
{
    std::size_t const depth = current_section_depth();
    std::size_t payload = 4;
    for (std::size_t level = 0; level < depth; ++level) {
        section_info const s = current_section(level);
        payload += 12 + s.name.size() + s.path.size() + s.file.size() + 8 + 4;
    }
    header(case_protocol::sections, payload);
    u32(static_cast<std::uint32_t>(depth));
    for (std::size_t level = 0; level < depth; ++level) {
        section_info const s = current_section(level);
        str(s.name);
        str(s.path);
        str(s.file);
        u64(s.line);
        u32(s.generated ? 1 : 0);
    }
}

void writer::section_paths(counter_t passed, counter_t failed)
{
    header(case_protocol::section_paths, 16);
    u64(passed);
    u64(failed);
}

void writer::checkpoint(log_checkpoint_data const& cp)
{
    header(case_protocol::checkpoint, 8 + cp.m_file.size() + 8 + cp.m_message.size());
    str(const_string(cp.m_file.data(), cp.m_file.size()));
    u64(cp.m_line);
    str(const_string(cp.m_message.data(), cp.m_message.size()));
    flush();
}

void writer::capture_failed()
{
    header(case_protocol::capture_failed, 0);
}

void writer::case_end(int error_level, unsigned long elapsed, std::uint64_t stdout_size,
                      std::uint64_t stderr_size)
{
    header(case_protocol::case_end, CASE_END_SIZE);
    u32(static_cast<std::uint32_t>(error_level));
    u64(elapsed);
    u64(stdout_size);
    u64(stderr_size);
    flush();
}

bool writer::flush()
{
    if (m_sink != nullptr) {
        bool const sent = m_buffer.empty() || m_sink(m_context, m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return sent;
    }
    char const* p = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        ssize_t const n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_buffer.clear();
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    m_buffer.clear();
    return true;
}

decode_result decode(char const* data, std::size_t size, receiver& to)
{
    std::size_t pos = 0;
    while (pos < size) {
        if (size - pos < HEADER_SIZE)
            return decode_result::truncated;
        std::uint32_t type = 0, length = 0;
        std::memcpy(&type, data + pos, 4);
        std::memcpy(&length, data + pos + 4, 4);
        if (header_fault(type, length))
            return decode_result::malformed;
        if (size - pos - HEADER_SIZE < length)
            return decode_result::truncated;
        if (!dispatch(type, payload_reader(data + pos + HEADER_SIZE, length), to))
            return decode_result::malformed;
        pos += HEADER_SIZE + length;
        if (type == case_end)
            return pos == size ? decode_result::complete : decode_result::malformed;
    }
    return decode_result::truncated;
}

case_frame frame_case(char const* data, std::size_t size)
{
    case_frame frame;
    std::size_t pos = 0;
    while (size - pos >= HEADER_SIZE) {
        std::uint32_t type = 0, length = 0;
        std::memcpy(&type, data + pos, 4);
        std::memcpy(&length, data + pos + 4, 4);
        if (header_fault(type, length)) {
            frame.status = decode_result::malformed;
            return frame;
        }
        if (size - pos - HEADER_SIZE < length)
            return frame;
        pos += HEADER_SIZE + length;
        if (type == case_end) {
            std::memcpy(&frame.elapsed, data + pos - 24, 8);
            std::memcpy(&frame.stdout_size, data + pos - 16, 8);
            std::memcpy(&frame.stderr_size, data + pos - 8, 8);
            frame.status = decode_result::complete;
            frame.size = pos;
            return frame;
        }
    }
    return frame;
}

void append_command(std::string& out, test_unit_id const* ids, std::size_t count)
{
    std::uint32_t const n = static_cast<std::uint32_t>(count);
    out.append(reinterpret_cast<char const*>(&n), sizeof n);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t const id = ids[i];
        out.append(reinterpret_cast<char const*>(&id), sizeof id);
    }
}

namespace {

bool read_whole(int fd, void* to, std::size_t n)
{
    char* p = static_cast<char*>(to);
    while (n > 0) {
        ssize_t const got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

bool read_command(int fd, std::vector<test_unit_id>& ids)
{
    std::uint32_t count = 0;
    if (!read_whole(fd, &count, sizeof count))
        return false;
    // A command never comes near this: more is taken as garbage, not as a reason to allocate.
    if (count > MAX_PAYLOAD / 8)
        return false;
    std::vector<std::uint64_t> raw(count);
    if (!read_whole(fd, raw.data(), raw.size() * sizeof(std::uint64_t)))
        return false;
    ids.assign(raw.begin(), raw.end());
    return true;
}

} // namespace case_protocol
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
