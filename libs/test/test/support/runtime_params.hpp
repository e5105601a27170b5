// Sets the runtime parameters for a component test from command-line style arguments.
#ifndef VARNO_TEST_SUPPORT_RUNTIME_PARAMS_HPP
#define VARNO_TEST_SUPPORT_RUNTIME_PARAMS_HPP

#include <varno/test/unit_test_parameters.hpp>

#include <initializer_list>
#include <vector>

namespace varno {
namespace test_support {

// Reads every runtime parameter afresh from "--name=value" arguments given as string literals
// (the environment fills in the rest, as for a test program). The parameters may keep views of
// the arguments, which literals outlive; the characters themselves are never written.
inline void set_runtime_params(std::initializer_list<char const*> args = {})
{
    std::vector<char*> argv{const_cast<char*>("component_test")};
    for (char const* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    int argc = int(argv.size()) - 1;
    unit_test::runtime_config::init(&argc, argv.data());
}

} // namespace test_support
} // namespace varno

#endif
