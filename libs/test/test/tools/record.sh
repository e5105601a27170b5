#!/usr/bin/env bash
# Re-records the golden files of the end-to-end suites (e2e, e2e_auto, reliability, presentation) from the
# current build, so that a change of output shows up as a diff for review.
# usage: record.sh [BUILD_DIR] [CTEST_REGEX]
set -eu
build=${1:-build/default}
regex=${2:-^(e2e|reliability|presentation)\.}
VARNO_E2E_RECORD=1 ctest --test-dir "$build" -R "$regex" --output-on-failure
