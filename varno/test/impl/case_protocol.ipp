// The messages between a worker process and the run's process: encoding on the sender's
// side, validating decoding on the receiver's.
#ifndef VARNO_TEST_IMPL_CASE_PROTOCOL_IPP
#define VARNO_TEST_IMPL_CASE_PROTOCOL_IPP

#include <varno/test/isolation/case_protocol.hpp>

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

// A message type of the table, and the size of its payload when all its fields are of fixed size.
struct message_shape {
    std::uint32_t type;
    bool fixed;
    std::size_t size;
};

template <typename Fields>
struct fixed_layout;
template <typename... Fields>
struct fixed_layout<std::tuple<Fields...>> {
    static constexpr bool fixed = (true && ... && (field_codec<Fields>::fixed_size != 0));
    static constexpr std::size_t size = (std::size_t(0) + ... + field_codec<Fields>::fixed_size);
};

template <typename... Messages>
constexpr std::array<message_shape, sizeof...(Messages)> shapes_of(std::tuple<Messages...> const*)
{
    return {{message_shape{Messages::type, fixed_layout<typename Messages::fields>::fixed,
                           fixed_layout<typename Messages::fields>::size}...}};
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

template <typename Fields, typename Values, std::size_t... I>
bool read_fields(payload_reader& in, Values& values, std::index_sequence<I...>)
{
    return (true && ... && field_codec<std::tuple_element_t<I, Fields>>::read(in, std::get<I>(values)));
}

// Reads a payload as `Message`; false when it is not exactly the message's fields, each a value
// its kind allows.
template <typename Message>
bool read(payload_reader in, typename Message::values& values)
{
    using fields = typename Message::fields;
    return read_fields<fields>(in, values, std::make_index_sequence<std::tuple_size<fields>::value>()) &&
           in.at_end();
}

// Decodes a payload as `Message` and hands its values to the receiver's operation for it.
template <typename Message>
bool deliver(payload_reader in, receiver& to)
{
    typename Message::values values{};
    if (!read<Message>(in, values))
        return false;
    receives<Message>& handler = to;
    std::apply([&](auto const&... v) { handler.receive(Message{}, v...); }, values);
    return true;
}

template <typename... Messages>
bool dispatch_in(std::uint32_t type, payload_reader in, receiver& to, std::tuple<Messages...> const*)
{
    bool delivered = false;
    (void)((type == Messages::type && ((delivered = deliver<Messages>(in, to)), true)) || ...);
    return delivered;
}

// Decodes one message's payload into the receiver's operation; false when it breaks the rules.
bool dispatch(std::uint32_t type, payload_reader in, receiver& to)
{
    return dispatch_in(type, in, to, static_cast<all_messages const*>(nullptr));
}

} // namespace

bool valid_level(std::uint32_t raw)
{
    int const level = static_cast<int>(raw);
    return level >= log_successful_tests && level <= log_nothing;
}

bool valid_entry_type(std::uint32_t raw)
{
    return raw <= unit_test_log_formatter::VARNO_UTL_ET_FATAL_ERROR;
}

bool valid_log_context_kind(std::uint32_t raw)
{
    return raw <= log_context_data::CHECKPOINT;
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
bool valid_outcome(std::uint32_t raw)
{
    int const level = static_cast<int>(raw);
    return level <= 1 && level >= -6;
}

void writer::encode(std::uint32_t type, std::size_t payload_size)
{
    wire::put(m_buffer, type);
    wire::put(m_buffer, static_cast<std::uint32_t>(payload_size));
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
            messages::case_end::values end{};
            bool const read_whole = read<messages::case_end>(payload_reader(data + pos - length, length), end);
            frame.elapsed = std::get<1>(end);
            frame.stdout_size = std::get<2>(end);
            frame.stderr_size = std::get<3>(end);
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
