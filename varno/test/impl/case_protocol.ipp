// The messages between a worker process and the run's process: encoding on the sender's
// side, validating decoding on the receiver's.
#ifndef VARNO_TEST_IMPL_CASE_PROTOCOL_IPP
#define VARNO_TEST_IMPL_CASE_PROTOCOL_IPP

#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/execution_monitor.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace case_protocol {

namespace {

std::size_t const HEADER_SIZE = 8;

// ---- What the table says of each message.

template <typename Field>
struct fixed_field_size {
    static constexpr std::size_t value = 0; // of varying size
};
template <>
struct fixed_field_size<u32_field> {
    static constexpr std::size_t value = 4;
};
template <>
struct fixed_field_size<u64_field> {
    static constexpr std::size_t value = 8;
};

template <typename Message>
struct layout;
template <message_type Type, typename... Fields>
struct layout<message<Type, Fields...>> {
    static constexpr bool fixed = (true && ... && (fixed_field_size<Fields>::value != 0));
    static constexpr std::size_t size = (std::size_t(0) + ... + fixed_field_size<Fields>::value);
};

// A message type of the table, and the size of its payload when all its fields are of fixed size.
struct message_shape {
    std::uint32_t type;
    bool fixed;
    std::size_t size;
};

template <typename... Messages>
constexpr std::array<message_shape, sizeof...(Messages)> shapes_of(std::tuple<Messages...> const*)
{
    return {{message_shape{Messages::type, layout<Messages>::fixed, layout<Messages>::size}...}};
}

constexpr auto SHAPES = shapes_of(static_cast<all_messages const*>(nullptr));

// A header no message of the table has: an unknown type, a payload beyond the limit, a payload of
// fixed fields of another size than theirs.
bool header_fault(std::uint32_t type, std::uint32_t length)
{
    if (length > MAX_PAYLOAD)
        return true;
    for (message_shape const& shape : SHAPES)
        if (shape.type == type)
            return shape.fixed && length != shape.size;
    return true;
}

// ---- Reading a payload by the table.

// A cursor over one message's payload: every read checks that the bytes are there.
class payload_reader {
public:
    payload_reader(char const* data, std::size_t size) : m_data(data), m_left(size) {}

    bool read(std::uint32_t& v) { return raw(&v, sizeof v); }
    bool read(std::uint64_t& v) { return raw(&v, sizeof v); }
    bool read(const_string& s)
    {
        std::uint32_t length = 0;
        if (!read(length) || length > m_left)
            return false;
        s = const_string(m_data, length);
        m_data += length;
        m_left -= length;
        return true;
    }
    bool read(std::vector<section_info>& list)
    {
        std::uint32_t count = 0;
        // Each section takes 24 bytes at least: a count beyond that is garbage, not a reason to
        // allocate.
        if (!read(count) || count > m_left / 24)
            return false;
        list.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            section_info s{const_string(), const_string(), const_string(), 0};
            std::uint64_t line = 0;
            std::uint32_t generated = 0;
            if (!read(s.name) || !read(s.path) || !read(s.file) || !read(line) || !read(generated))
                return false;
            s.line = static_cast<std::size_t>(line);
            s.generated = generated != 0;
            list.push_back(s);
        }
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

template <typename Tuple, std::size_t... I>
bool read_fields(payload_reader& in, Tuple& values, std::index_sequence<I...>)
{
    return (true && ... && in.read(std::get<I>(values)));
}

// Reads a payload as `Message` and hands its fields, in the table's order, to `use`, which
// returns false for a value outside its range. False when the payload is not exactly the fields.
template <typename Message, typename Use>
bool read(payload_reader in, Use&& use)
{
    typename Message::values values{};
    constexpr std::size_t count = std::tuple_size<typename Message::values>::value;
    if (!read_fields(in, values, std::make_index_sequence<count>()) || !in.at_end())
        return false;
    return std::apply(use, values);
}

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

// The unit test monitor's levels run from 1 down to -6.
bool valid_error_level(std::uint32_t raw)
{
    int const level = static_cast<int>(raw);
    return level <= 1 && level >= -6;
}

std::string text(const_string s)
{
    return std::string(s.begin(), s.end());
}

// Decodes one message's payload into the receiver's call; false when it breaks the rules.
bool dispatch(std::uint32_t type, payload_reader in, receiver& to)
{
    switch (type) {
    case assertion_passed:
        return read<messages::assertion_passed>(in, [&](std::uint64_t count) {
            to.assertion_passed(static_cast<counter_t>(count));
            return true;
        });
    case assertion_failed:
        return read<messages::assertion_failed>(in, [&] {
            to.assertion_failed();
            return true;
        });
    case unit_aborted:
        return read<messages::unit_aborted>(in, [&] {
            to.unit_aborted();
            return true;
        });
    case capture_failed:
        return read<messages::capture_failed>(in, [&] {
            to.capture_failed();
            return true;
        });
    case exception_caught:
        return read<messages::exception_caught>(in, [&](std::uint32_t code, const_string what) {
            if (!valid_error_code(code))
                return false;
            to.exception_caught(code, what);
            return true;
        });
    case entry_start:
        return read<messages::entry_start>(
            in, [&](std::uint32_t sink, const_string file, std::uint64_t line, std::uint32_t level,
                    std::uint32_t entry_type) {
                if (!valid_level(level) || !valid_entry_type(entry_type))
                    return false;
                log_entry_data data;
                data.m_file = text(file);
                data.m_line = static_cast<std::size_t>(line);
                data.m_level = static_cast<log_level>(static_cast<int>(level));
                to.entry_start(sink, data, static_cast<unit_test_log_formatter::log_entry_types>(entry_type));
                return true;
            });
    case entry_value:
        return read<messages::entry_value>(in, [&](std::uint32_t sink, const_string value) {
            to.entry_value(sink, value);
            return true;
        });
    case entry_context:
        return read<messages::entry_context>(
            in, [&](std::uint32_t sink, std::uint32_t kind, const_string file, std::uint64_t line,
                    const_string message) {
                if (kind > log_context_data::CHECKPOINT)
                    return false;
                log_context_data const context{static_cast<log_context_data::context_kind>(kind), file,
                                               static_cast<std::size_t>(line), message};
                to.entry_context(sink, context);
                return true;
            });
    case entry_finish:
        return read<messages::entry_finish>(in, [&](std::uint32_t sink) {
            to.entry_finish(sink);
            return true;
        });
    case log_exception:
        return read<messages::log_exception>(
            in, [&](std::uint32_t sink, const_string file, std::uint64_t line, const_string message,
                    const_string explanation) {
                log_checkpoint_data checkpoint;
                checkpoint.m_file = text(file);
                checkpoint.m_line = static_cast<std::size_t>(line);
                checkpoint.m_message = text(message);
                to.log_exception(sink, checkpoint, explanation);
                return true;
            });
    case section_start:
    case section_finish: {
        auto const event = [&](std::uint32_t sink, const_string name, const_string path, const_string file,
                               std::uint64_t line) {
            section_info const section{name, path, file, static_cast<std::size_t>(line)};
            to.section_event(sink, section, type == section_start);
            return true;
        };
        return type == section_start ? read<messages::section_start>(in, event)
                                     : read<messages::section_finish>(in, event);
    }
    case case_skipped:
        return read<messages::case_skipped>(in, [&](const_string reason, const_string file, std::uint64_t line) {
            to.case_skipped(reason, file, static_cast<std::size_t>(line));
            return true;
        });
    case sections:
        return read<messages::sections>(in, [&](std::vector<section_info> const& list) {
            to.current_sections(list);
            return true;
        });
    case section_paths:
        return read<messages::section_paths>(in, [&](std::uint64_t passed, std::uint64_t failed) {
            to.section_paths(static_cast<counter_t>(passed), static_cast<counter_t>(failed));
            return true;
        });
    case checkpoint:
        return read<messages::checkpoint>(in, [&](const_string file, std::uint64_t line, const_string message) {
            log_checkpoint_data cp;
            cp.m_file = text(file);
            cp.m_line = static_cast<std::size_t>(line);
            cp.m_message = text(message);
            to.checkpoint(cp);
            return true;
        });
    case case_end:
        return read<messages::case_end>(
            in, [&](std::uint32_t level, std::uint64_t elapsed, std::uint64_t, std::uint64_t) {
                if (!valid_error_level(level))
                    return false;
                to.case_end(static_cast<int>(level), static_cast<unsigned long>(elapsed));
                return true;
            });
    default:
        return false;
    }
}

// ---- Writing a payload by the table.

std::size_t field_size(std::uint32_t)
{
    return 4;
}
std::size_t field_size(std::uint64_t)
{
    return 8;
}
std::size_t field_size(const_string s)
{
    return 4 + s.size();
}
std::size_t field_size(std::vector<section_info> const& list)
{
    std::size_t size = 4;
    for (section_info const& s : list)
        size += 12 + s.name.size() + s.path.size() + s.file.size() + 8 + 4;
    return size;
}

const_string view(std::string const& s)
{
    return const_string(s.data(), s.size());
}

} // namespace

template <typename Message, typename... Values>
void writer::put(Values const&... given)
{
    static_assert(sizeof...(Values) == std::tuple_size<typename Message::values>::value,
                  "the values of a message are its fields in the table");
    typename Message::values const values(given...);
    std::size_t payload = 0;
    std::apply([&](auto const&... v) { payload = (std::size_t(0) + ... + field_size(v)); }, values);
    field(static_cast<std::uint32_t>(Message::type));
    field(static_cast<std::uint32_t>(payload));
    std::apply([&](auto const&... v) { (field(v), ...); }, values);
}

void writer::field(std::uint32_t v)
{
    m_buffer.append(reinterpret_cast<char const*>(&v), sizeof v);
}

void writer::field(std::uint64_t v)
{
    m_buffer.append(reinterpret_cast<char const*>(&v), sizeof v);
}

void writer::field(const_string s)
{
    field(static_cast<std::uint32_t>(s.size()));
    m_buffer.append(s.begin(), s.size());
}

void writer::field(std::vector<section_info> const& list)
{
    field(static_cast<std::uint32_t>(list.size()));
    for (section_info const& s : list) {
        field(s.name);
        field(s.path);
        field(s.file);
        field(static_cast<std::uint64_t>(s.line));
        field(static_cast<std::uint32_t>(s.generated ? 1 : 0));
    }
}

void writer::assertion_passed(counter_t count)
{
    put<messages::assertion_passed>(static_cast<std::uint64_t>(count));
}

void writer::assertion_failed()
{
    put<messages::assertion_failed>();
    flush();
}

void writer::exception_caught(std::uint32_t code, const_string what)
{
    put<messages::exception_caught>(code, what);
    flush();
}

void writer::unit_aborted()
{
    put<messages::unit_aborted>();
    flush();
}

void writer::entry_start(unsigned sink, log_entry_data const& data,
                         unit_test_log_formatter::log_entry_types type)
{
    put<messages::entry_start>(std::uint32_t(sink), view(data.m_file), static_cast<std::uint64_t>(data.m_line),
                               static_cast<std::uint32_t>(data.m_level), static_cast<std::uint32_t>(type));
}

void writer::entry_value(unsigned sink, const_string value)
{
    // A value too long for one message goes as several: the formatter sees the same text.
    std::size_t const piece = MAX_PAYLOAD - 8;
    while (value.size() > piece) {
        entry_value(sink, const_string(value.begin(), piece));
        value.trim_left(piece);
    }
    put<messages::entry_value>(std::uint32_t(sink), value);
    if (m_buffer.size() >= 64 * 1024)
        flush();
}

void writer::entry_context(unsigned sink, log_context_data const& context)
{
    put<messages::entry_context>(std::uint32_t(sink), static_cast<std::uint32_t>(context.m_kind), context.m_file,
                                 static_cast<std::uint64_t>(context.m_line), context.m_message);
}

void writer::entry_finish(unsigned sink)
{
    put<messages::entry_finish>(std::uint32_t(sink));
    flush();
}

void writer::log_exception(unsigned sink, log_checkpoint_data const& checkpoint, const_string explanation)
{
    put<messages::log_exception>(std::uint32_t(sink), view(checkpoint.m_file),
                                 static_cast<std::uint64_t>(checkpoint.m_line), view(checkpoint.m_message),
                                 explanation);
    flush();
}

void writer::section_event(unsigned sink, section_info const& section, bool start)
{
    auto const line = static_cast<std::uint64_t>(section.line);
    if (start)
        put<messages::section_start>(std::uint32_t(sink), section.name, section.path, section.file, line);
    else
        put<messages::section_finish>(std::uint32_t(sink), section.name, section.path, section.file, line);
    flush();
}

void writer::case_skipped(const_string reason, const_string file, std::size_t line)
{
    put<messages::case_skipped>(reason, file, static_cast<std::uint64_t>(line));
}

void writer::current_sections()
{
    std::size_t const depth = current_section_depth();
    std::vector<section_info> list;
    list.reserve(depth);
    for (std::size_t level = 0; level < depth; ++level)
        list.push_back(current_section(level));
    put<messages::sections>(list);
}

void writer::section_paths(counter_t passed, counter_t failed)
{
    put<messages::section_paths>(static_cast<std::uint64_t>(passed), static_cast<std::uint64_t>(failed));
}

void writer::checkpoint(log_checkpoint_data const& cp)
{
    put<messages::checkpoint>(view(cp.m_file), static_cast<std::uint64_t>(cp.m_line), view(cp.m_message));
    flush();
}

void writer::capture_failed()
{
    put<messages::capture_failed>();
}

void writer::case_end(int error_level, unsigned long elapsed, std::uint64_t stdout_size,
                      std::uint64_t stderr_size)
{
    put<messages::case_end>(static_cast<std::uint32_t>(error_level), static_cast<std::uint64_t>(elapsed),
                            stdout_size, stderr_size);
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
            bool const read_whole = read<messages::case_end>(
                payload_reader(data + pos - length, length),
                [&](std::uint32_t, std::uint64_t elapsed, std::uint64_t stdout_size, std::uint64_t stderr_size) {
                    frame.elapsed = elapsed;
                    frame.stdout_size = stdout_size;
                    frame.stderr_size = stderr_size;
                    return true;
                });
            frame.status = read_whole ? decode_result::complete : decode_result::malformed;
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
