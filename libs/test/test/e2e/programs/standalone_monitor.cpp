// A program with a main of its own that uses only the execution monitor from the shared library:
// it needs no test tree, and gets every function's result or one execution_exception.
#include <varno/test/execution_monitor.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <csignal>
#include <iostream>
#include <stdexcept>

namespace {

int returns_seventeen() { return 17; }
int throws_out_of_range() { throw std::out_of_range("index 7"); }
int raises_abort()
{
    std::raise(SIGABRT);
    return 0;
}

void run(varno::execution_monitor& monitor, int (*f)())
{
    try {
        int const result = monitor.execute(f);
        std::cout << "result " << result << '\n';
    } catch (varno::execution_exception const& ex) {
        std::cout << "error " << ex.code() << ": " << ex.what() << '\n';
    }
}

} // namespace

int main()
{
    varno::execution_monitor monitor;
    run(monitor, &returns_seventeen);
    run(monitor, &throws_out_of_range);
    run(monitor, &raises_abort);
    return 0;
}
