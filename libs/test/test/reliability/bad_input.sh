#!/usr/bin/env bash
# Gives one runtime parameter every kind of bad value (unknown, empty, overlong, binary), on the
# command line and in the environment, and checks each run against its golden file. Most bad
# values are no error: they leave the run as it is without the parameter but for one warning
# line. Also checks that a misspelt option, and an option without '=', are left to the test
# program with a warning.
#
# The parameters and their variables come from the table of runtime parameters (see
# CMakeLists.txt). An empty value is the same as none for every parameter; any other bad value
# has a golden file of the parameter's own for each kind and place, but where the table below says
# otherwise.
#
# usage: bad_input.sh RUN_CASE GOLDEN_DIR PROGRAM PARAMETER VARIABLE
set -u
run_case=$1
golden_dir=$2
program=$3
parameter=$4
variable=$5

# parameter           kind of value  golden file, the same in both places
exceptions="
run_test              unknown        run_test_unknown
run_test              overlong       run_test_overlong
run_test              binary         run_test_binary
detect_memory_leak    overlong       default
"
golden_for() { # golden_for KIND: the shared golden file of this parameter's KIND, or "own"
    [ "$1" = empty ] && { echo default; return; }
    local golden
    golden=$(awk -v p="$parameter" -v k="$1" '$1 == p && $2 == k { print $3 }' <<<"$exceptions")
    echo "${golden:-own}"
}

# The files a parameter may name are written in a directory of the case's own.
work=$(mktemp -d) && cd "$work" || exit 2
trap 'rm -rf "$work"' EXIT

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
    unknown) value=bogus ;;
    empty) value= ;;
    overlong) value=$overlong ;;
    binary) value=$binary ;;
    esac
    golden=$(golden_for $kind)
    if [ "$golden" = own ]; then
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
