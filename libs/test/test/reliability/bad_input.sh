#!/usr/bin/env bash
# Gives one runtime parameter every kind of bad value (unknown, empty, overlong, binary), on the
# command line and in the environment, and checks each run against the golden file that the
# table below names for it. Most bad values are no error and must leave the run exactly as it is
# without the parameter (golden "default"), but for one warning line ("warn": a golden file of
# the parameter's own for each kind and place). Also checks that a misspelt option, and an option
# without '=', are left to the test program with a warning.
#
# usage: bad_input.sh RUN_CASE GOLDEN_DIR PROGRAM PARAMETER
set -u
run_case=$1
golden_dir=$2
program=$3
parameter=$4

# parameter           environment variable             golden file for each kind of value:
#                                                      unknown  empty    overlong  binary
table="
result_code           VARNO_TEST_RESULT_CODE           warn     default  warn      warn
save_pattern          VARNO_TEST_SAVE_PATTERN          warn     default  warn      warn
build_info            VARNO_TEST_BUILD_INFO            warn     default  warn      warn
show_progress         VARNO_TEST_SHOW_PROGRESS         warn     default  warn      warn
catch_system_errors   VARNO_TEST_CATCH_SYSTEM_ERRORS   warn     default  warn      warn
run_test              VARNO_TESTS_TO_RUN               run_test_unknown default run_test_overlong run_test_binary
random                VARNO_TEST_RANDOM                warn     default  warn      warn
log_level             VARNO_TEST_LOG_LEVEL             warn     default  warn      warn
report_level          VARNO_TEST_REPORT_LEVEL          warn     default  warn      warn
report_format         VARNO_TEST_REPORT_FORMAT         warn     default  warn      warn
log_format            VARNO_TEST_LOG_FORMAT            warn     default  warn      warn
output_format         VARNO_TEST_OUTPUT_FORMAT         warn     default  warn      warn
detect_memory_leak    VARNO_TEST_DETECT_MEMORY_LEAK    warn     default  default   warn
isolate               VARNO_TEST_ISOLATE               warn     default  warn      warn
jobs                  VARNO_TEST_JOBS                  warn     default  warn      warn
"
row=$(awk -v p="$parameter" '$1 == p' <<<"$table")
[ -n "$row" ] || { echo "bad_input.sh: no parameter $parameter" >&2; exit 2; }
read -r _ variable golden_unknown golden_empty golden_overlong golden_binary <<<"$row"

# Longer than any name or number the library knows, and within the kernel's limit for one
# argument. Digits, so that the numeric parameters meet a number too large for their type.
overlong=$(printf '9%.0s' $(seq 1 100000))
# Every byte but NUL (which no argument or environment value can hold).
binary=$(printf "$(printf '\\%03o' $(seq 1 255))")

status=0
check() { # check GOLDEN DESCRIPTION RUN_CASE_ARGUMENTS...
    local golden=$1 description=$2
    shift 2
    if ! output=$(bash "$run_case" --golden "$golden_dir/bad_input_$golden.txt" "$@" 2>&1); then
        echo "=== $parameter: $description (expected as bad_input_$golden.txt)"
        echo "$output" | head -c 20000
        status=1
    fi
}

for kind in unknown empty overlong binary; do
    case $kind in
    unknown) value=bogus golden=$golden_unknown ;;
    empty) value= golden=$golden_empty ;;
    overlong) value=$overlong golden=$golden_overlong ;;
    binary) value=$binary golden=$golden_binary ;;
    esac
    if [ "$golden" = warn ]; then
        check "${parameter}_${kind}_command_line" "$kind value on the command line" -- "$program" "--$parameter=$value"
        check "${parameter}_${kind}_environment" "$kind value in the environment" --env "$variable=$value" -- "$program"
    else
        check "$golden" "$kind value on the command line" -- "$program" "--$parameter=$value"
        check "$golden" "$kind value in the environment" --env "$variable=$value" -- "$program"
    fi
done

# Not options of the framework: they stay in argv, where this program ignores them.
check "${parameter}_misspelt" "misspelt option" -- "$program" "--${parameter}s=bogus"
check "${parameter}_without_equals" "option without '='" -- "$program" "--$parameter" bogus

exit $status
