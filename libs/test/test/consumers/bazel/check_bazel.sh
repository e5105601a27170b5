#!/usr/bin/env bash
# Drives real Bazel (Debian's bazel-bootstrap, offline) over a program built against the installed
# package: a test of many cases with shard_count = 4 passes in every shard and the shards' test.xml
# files together hold every case exactly once (read by junitparser); --test_filter selects; a
# program with failing cases, and one whose test calls exit(0), fail `bazel test`.
#
# usage: check_bazel.sh PREFIX PKGCONFIGDIR PKG_CONFIG CXX "CXXFLAGS" "LDFLAGS" SOURCE BINARY_DIR
set -u
prefix=$1 pkgconfigdir=$2 pkg_config=$3 cxx=$4 cxx_flags=$5 linker_flags=$6 source=$7 binary_dir=$8
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check_bazel.sh: $*" >&2; exit 1; }

command -v bazel >/dev/null || fail "bazel is missing (Debian package bazel-bootstrap)"
rm -rf "$binary_dir"
mkdir -p "$binary_dir"
ws=$binary_dir/workspace
cp -r "$here/workspace" "$ws"

flags=$(env PKG_CONFIG_LIBDIR="$prefix/$pkgconfigdir" PKG_CONFIG_PATH= "$pkg_config" --cflags --libs varno-unit-test-framework) ||
    fail "pkg-config failed"
libdir=$(env PKG_CONFIG_LIBDIR="$prefix/$pkgconfigdir" PKG_CONFIG_PATH= "$pkg_config" --variable=libdir varno-unit-test-framework)
# shellcheck disable=SC2086 # the flags are lists of words
"$cxx" -std=c++17 $cxx_flags "$source" $flags $linker_flags "-Wl,-rpath,$libdir" -o "$ws/ci_tree" ||
    fail "the test program did not build against the installed package"

# A server and output tree of this build's own, so that nothing is shared with other builds on the
# machine; --batch leaves no server behind.
bazel_test() {
    (cd "$ws" && bazel --output_user_root="$binary_dir/bazel_root" --batch test --test_output=errors --spawn_strategy=standalone \
        --noshow_progress "$@") >"$binary_dir/bazel.log" 2>&1
}

bazel_test //:many || { cat "$binary_dir/bazel.log" >&2; fail "the sharded test did not pass"; }
logs=$ws/bazel-testlogs/many
check_union() { # check_union WHAT STEP: every case ci with i % STEP == 1 % STEP is expected
    /usr/bin/python3 - "$logs" "$1" "$2" <<'PY'
import sys
from junitparser import JUnitXml
logs, what, step = sys.argv[1], sys.argv[2], int(sys.argv[3])
expected = [f"c{i}" for i in range(40) if i % step == 1 % step]
union = []
for i in range(1, 5):
    xml = JUnitXml.fromfile(f"{logs}/shard_{i}_of_4/test.xml")
    if xml.failures or xml.errors:
        sys.exit(f"{what}: shard {i} has failures")
    union += [c.name for s in xml for c in s]
if sorted(union) != sorted(expected) or len(set(union)) != len(union):
    sys.exit(f"{what}: the shards hold {sorted(union)}, not every case of {sorted(expected)} once")
PY
}
check_union "all cases" 1 || fail "the union of the shards is wrong"
for i in 1 2 3 4; do
    grep -q "Running 10 test cases" "$logs/shard_${i}_of_4/test.log" || fail "shard $i did not run its ten cases"
done

bazel_test //:many --test_filter=s1 || { cat "$binary_dir/bazel.log" >&2; fail "the filtered test did not pass"; }
check_union "--test_filter=s1" 3 || fail "--test_filter did not select"

for target in failing exits; do
    if bazel_test "//:$target"; then
        cat "$binary_dir/bazel.log" >&2
        fail "//:$target passed"
    fi
    grep -q "//:$target .*FAILED" "$binary_dir/bazel.log" || { cat "$binary_dir/bazel.log" >&2; fail "//:$target did not fail as a test"; }
done
echo "bazel: 4 shards hold every case once, --test_filter selects, failing and exiting tests fail"
