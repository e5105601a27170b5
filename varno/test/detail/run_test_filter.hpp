// The selection of test units by the run-test parameter: paths of name patterns below the master
// suite, with '*' wildcards.
#ifndef VARNO_TEST_DETAIL_RUN_TEST_FILTER_HPP
#define VARNO_TEST_DETAIL_RUN_TEST_FILTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

// True when `name` matches `pattern` as a whole, where each '*' in the pattern stands for any run
// of characters (also none) and every other character for itself.
VARNO_TEST_DECL bool wildcard_match(const_string pattern, const_string name);

// The value "a/b*,c" selects the units whose path of names below the master suite starts with
// a matching "a", "b*" or with "c". Several paths are separated by ',', the names of a path by
// '/'; empty paths (",,", a trailing '/') are ignored, and a value without any path selects
// everything. A path that starts with '@' names a label instead ("@slow", "@db*"): it selects
// every unit carrying a matching label, with everything beneath it.
class VARNO_TEST_DECL run_test_filter {
public:
    explicit run_test_filter(const_string value);

    enum match {
        excluded, // neither the unit nor anything beneath it is selected
        on_path,  // the unit is not selected itself but something beneath it may be
        selected  // the unit, and so everything beneath it, is selected
    };

    // How the unit whose names below the master suite are `unit_path` (outermost first) fares.
    match classify(std::vector<const_string> const& unit_path) const;

    // Whether a unit carrying `label` is selected by one of the label patterns.
    bool selects_label(const_string label) const;

    bool selects_everything() const { return m_paths.empty() && m_labels.empty(); }

private:
    std::vector<std::vector<std::string>> m_paths;
    std::vector<std::string> m_labels;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
