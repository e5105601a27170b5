// Component tests link the library without its `main`, but the framework's initialisation still
// refers to the user's tree-building function. This default returns no tree; a test that needs
// its own defines `init_unit_test_suite` itself, and the linker then never pulls this one in.
namespace varno {
namespace unit_test {
class test_suite;
}
} // namespace varno

varno::unit_test::test_suite* init_unit_test_suite(int, char*[])
{
    return nullptr;
}
