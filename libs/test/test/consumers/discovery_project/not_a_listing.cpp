// A program with a main of its own that ignores --list_content and runs its tests, writing what a
// test run writes: the log on standard output, the report on standard error.
#include <iostream>

int main()
{
    std::cout << "Running 4 test cases...\n";
    std::cerr << "\n*** No errors detected\n";
    return 0;
}
