// A string buffer that counts the flushes reaching it, for tests of what a format flushes.
#ifndef VARNO_TEST_SUPPORT_FLUSH_COUNTING_BUFFER_HPP
#define VARNO_TEST_SUPPORT_FLUSH_COUNTING_BUFFER_HPP

#include <sstream>

namespace varno_test_support {

class flush_counting_buffer : public std::stringbuf {
public:
    int syncs = 0;

protected:
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }
};

} // namespace varno_test_support

#endif
