// What the isolated run keeps of a case from the moment it is planned or handed to a worker until
// the walk replays it: its messages, its part of its slot's captures and, when its worker ended
// before the case did, why.
#ifndef VARNO_TEST_ISOLATION_CASE_RECORD_HPP
#define VARNO_TEST_ISOLATION_CASE_RECORD_HPP

#include <varno/test/detail/global_typedef.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace varno {
namespace unit_test {

class test_case;

namespace ut_detail {
namespace isolated_run {

// A case of the walk to come; it may start early when neither it nor any suite around it
// depends on other units: then the walk is sure to reach it and run it.
struct planned_case {
    test_case const* tc;
    bool may_start_early;
};

// A case's messages: most cases' fit in the record itself, so that a passing case costs the run's
// process no allocation.
class case_bytes {
public:
    void assign(char const* data, std::size_t size)
    {
        m_size = size;
        if (size <= sizeof m_inline) {
            std::memcpy(m_inline, data, size);
            std::string().swap(m_large);
        } else {
            m_large.assign(data, size);
        }
    }
    void release()
    {
        std::string().swap(m_large);
        m_size = 0;
    }
    char const* data() const { return m_size <= sizeof m_inline ? m_inline : m_large.data(); }
    std::size_t size() const { return m_size; }

private:
    char m_inline[72];
    std::size_t m_size = 0;
    std::string m_large;
};

// One case handed to a worker, from then until the walk replays it.
struct case_record {
    test_case const* tc = nullptr;
    bool sent = false;
    bool done = false;
    // The case's messages; `complete` when they end with its case_end.
    case_bytes stream;
    bool complete = false;
    // Its part of the slot's captured standard output and error.
    std::size_t slot = 0;
    std::uint64_t out_begin = 0, out_end = 0, err_begin = 0, err_end = 0;
    // When the worker ended before the case did: the passes it had shown, and why it ended.
    counter_t passes_shown = 0;
    int wait_status = 0;
    bool timed_out = false;
    bool runaway = false;
    bool malformed = false;
    int start_errno = 0;
    bool tree_differs = false;
    int interrupted_by = 0;
    unsigned long elapsed = 0;
};

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
