#!/usr/bin/env bash
# Runs one end-to-end case (of the e2e, e2e_auto and reliability suites): a test program with
# given arguments and environment, its exit code, standard output and standard error compared
# with a golden file (or recorded into it when VARNO_E2E_RECORD=1). Only what varies is
# normalised: testing times, the build-information values and the version, and line numbers,
# which move with every edit of a program or the library and are not what most cases check:
# every "file(N)", file="..." line="N" and "file:N:" reads N as L, except the test program's own
# lines in a case about them (--keep-line-numbers). The library's own lines always read L.
# The XML streams (--xml-stdout, --xml-stderr) are written pretty-printed, one element a line and
# indented by depth, so that a diff names the element that changed: a line break and indentation
# stand where the program wrote one tag right after another, and white space that the program
# itself wrote between two tags is shown as {{white space "..."}} so that it cannot hide there.
# The load cases' bulk is written shorter without losing anything: a run of 256 or more equal
# characters as "{{run of N 'c'}}", a line repeated right after itself as
# "{{N more of the line above}}". XML streams are parsed by xmllint, optionally with XPath
# queries whose results must match. For an output too large for a golden file, --exit-code
# replaces the golden file and the XPath queries check the content. A program that reports a
# changed process state (programs/process_state_guard.cpp) fails the case whatever the golden
# file says. With --terminal the program runs on a pseudo-terminal (util-linux script) that takes
# both of its streams, written as standard output with line ends as LF and every escape character
# shown as "^[", so the colours a terminal gets are visible in the golden file. The wall times of
# the slowest-cases section read {{time}}.
#
# usage: run_case.sh (--golden FILE | --exit-code N) [--xml-stdout] [--xml-stderr] [--xml-huge]
#                    [--keep-line-numbers] [--terminal] [--xpath-stdout EXPR VALUE]... [--xpath-stderr EXPR VALUE]...
#                    [--env NAME=VALUE]... -- PROGRAM [ARG]...
set -u

golden=""
expected_code=""
xml_streams=()
xmllint_options=()
xpath_checks=()
envs=()
keep_line_numbers=0
terminal=0
while [ $# -gt 0 ]; do
    case "$1" in
    --golden) golden="$2"; shift 2 ;;
    --exit-code) expected_code="$2"; shift 2 ;;
    --xml-stdout) xml_streams+=(stdout); shift ;;
    --xml-stderr) xml_streams+=(stderr); shift ;;
    --xml-huge) xmllint_options+=(--huge); shift ;; # deeper nesting than libxml2's default 256
    --keep-line-numbers) keep_line_numbers=1; shift ;;
    --terminal) terminal=1; shift ;;
    --xpath-stdout) xpath_checks+=(stdout "$2" "$3"); shift 3 ;;
    --xpath-stderr) xpath_checks+=(stderr "$2" "$3"); shift 3 ;;
    --env) envs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "run_case.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$golden$expected_code" ] && [ $# -gt 0 ] ||
    { echo "usage: run_case.sh (--golden FILE | --exit-code N) [...] -- PROGRAM [ARG]..." >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean environment: no runtime parameter leaks in from the caller's shell.
clean_env=()
while IFS= read -r name; do
    clean_env+=(-u "$name")
done < <(env | sed -n 's/^\(VARNO_[A-Z_]*\)=.*/\1/p')

# Unbounded recursion must meet a bounded stack, whatever the caller's limit.
stack_limit=$(ulimit -s)
if [ "$stack_limit" = unlimited ] || [ "$stack_limit" -gt 8192 ]; then
    ulimit -S -s 8192
fi

if [ "$terminal" = 1 ]; then
    command -v script >/dev/null || { echo "script is missing (Debian package bsdutils)" >&2; exit 1; }
    # script runs its command through a shell: every word is quoted for it.
    env "${clean_env[@]}" "${envs[@]}" script -qec "$(printf '%q ' "$@")" /dev/null </dev/null |
        sed -e 's/\r$//' -e 's/\x1b/^[/g' >"$work/stdout"
    code=${PIPESTATUS[0]}
    : >"$work/stderr"
else
    env "${clean_env[@]}" "${envs[@]}" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
    code=$?
fi

# Line numbers, in perl: a file name starts after a character that cannot be part of one, so that
# a long run of name characters (the load cases' megabyte messages) is scanned once.
name='(?<![A-Za-z0-9_./-])[A-Za-z0-9_./-]+'
line_numbers='s#(varno/test/impl/[a-z_]+\.ipp)\([0-9]+\)#$1(L)#g;
              s#(file="varno/test/impl/[a-z_]+\.ipp" line=")[0-9]+"#$1L"#g;'
if [ "$keep_line_numbers" = 0 ]; then
    line_numbers+="s#($name\.(?:cpp|hpp|ipp|cc|h))\([0-9]+\)#\$1(L)#g;
                   s#(file=\"[^\"]*\" line=\")[0-9]+\"#\$1L\"#g;
                   s#($name\.(?:cpp|hpp|ipp|cc|h)):[0-9]+:#\$1:L:#g;"
fi

# One element a line, indented by depth (see above). Tags never hold a raw '>': the library
# escapes it in attribute values.
pretty_print_xml() {
    perl -0777 -ne '
        my ($depth, $out, $after_tag, $after_opening) = (0, "", 0, 0);
        my @tokens = grep { $_ ne "" } split /(<[^<>]*>)/;
        for my $i (0 .. $#tokens) {
            my $token = $tokens[$i];
            if ($token !~ /^</) {
                my $before_tag = $i < $#tokens;
                if ($after_tag && $before_tag && $token =~ /\n/ && $token =~ /^\s+$/) {
                    (my $shown = $token) =~ s/([\n\r\t])/sprintf("\\x%02X", ord $1)/ge;
                    $token = "{{white space \"$shown\"}}";
                }
                $out .= $token;
                $after_tag = $after_opening = 0;
                next;
            }
            my $closing = $token =~ m{^</};
            my $opening = !$closing && $token !~ m{/>$} && $token !~ /^<[?!]/;
            --$depth if $closing && $depth > 0;
            # An element without content stays on one line: <TestCase ...></TestCase>.
            $out .= "\n" . ("  " x $depth) if $after_tag && !($closing && $after_opening);
            $out .= $token;
            ++$depth if $opening;
            ($after_tag, $after_opening) = (1, $opening);
        }
        print $out;'
}

normalise() { # normalise FILE IS_XML
    sed -E \
        -e 's/; testing time: [0-9]+(ms|mks)//' \
        -e 's#<TestingTime>[0-9]+</TestingTime>#<TestingTime>T</TestingTime>#g' \
        -e 's/^(  +)[0-9]+(\.[0-9]+)? (us|ms|s)  /\1{{time}}  /' \
        -e 's/^Total wall time: [0-9]+(\.[0-9]+)? (us|ms|s)$/Total wall time: {{time}}/' \
        -e 's/^(Platform|Compiler|STL     ): .*/\1: <build information>/' \
        -e 's/^Varno   : [0-9]+\.[0-9]+\.[0-9]+$/Varno   : <version>/' \
        -e 's/<BuildInfo platform="[^"]*" compiler="[^"]*" stl="[^"]*" varno="[0-9.]*"/<BuildInfo platform="P" compiler="C" stl="S" varno="V"/' \
        "$1" |
        perl -pe "$line_numbers" |
        if [ "$2" = 1 ]; then pretty_print_xml; else cat; fi |
        perl -ne '
            # Runs are measured by hand: a regular expression counts at most 65535 repeats.
            sub shorten_runs {
                my ($line, $out, $i) = (shift, "", 0);
                while ($i < length $line) {
                    my $c = substr($line, $i, 1);
                    my $j = $i + 1;
                    ++$j while $j < length $line && substr($line, $j, 1) eq $c;
                    $out .= $j - $i >= 256 ? "{{run of " . ($j - $i) . " \x27$c\x27}}" : substr($line, $i, $j - $i);
                    $i = $j;
                }
                return $out;
            }
            $_ = shorten_runs($_) if /(.)\1{255}/;
            if (defined $last && $_ eq $last) { ++$repeats; next; }
            print "{{$repeats more of the line above}}\n" if $repeats;
            print; $last = $_; $repeats = 0;
            END { print "{{$repeats more of the line above}}\n" if $repeats; }'
}

{
    echo "--- exit code"
    echo "$code"
    is_xml() { [[ " ${xml_streams[*]} " == *" $1 "* ]] && echo 1 || echo 0; }
    echo "--- stdout"
    normalise "$work/stdout" "$(is_xml stdout)"
    echo "--- stderr"
    normalise "$work/stderr" "$(is_xml stderr)"
} >"$work/actual"

status=0
if ! command -v xmllint >/dev/null; then
    if [ ${#xml_streams[@]} -gt 0 ] || [ ${#xpath_checks[@]} -gt 0 ]; then
        echo "xmllint is missing (Debian package libxml2-utils)" >&2
        exit 1
    fi
fi
for stream in "${xml_streams[@]}"; do
    if ! xmllint --noout "${xmllint_options[@]}" "$work/$stream"; then
        echo "standard ${stream#std} is not well-formed XML" >&2
        status=1
    fi
done
set -- "${xpath_checks[@]}"
while [ $# -gt 0 ]; do
    result=$(xmllint "${xmllint_options[@]}" --xpath "$2" "$work/$1" 2>&1)
    if [ "$result" != "$3" ]; then
        echo "$1: XPath $2 gave '$result', expected '$3'" >&2
        status=1
    fi
    shift 3
done

if grep -a '^process state changed:' "$work/stderr" >&2; then
    echo "the run left the process state changed" >&2
    status=1
fi

if [ -n "$expected_code" ]; then
    if [ "$code" != "$expected_code" ]; then
        echo "exit code $code, expected $expected_code" >&2
        head -c 2000 "$work/stderr" >&2
        status=1
    fi
elif [ "${VARNO_E2E_RECORD:-0}" = 1 ]; then
    mkdir -p "$(dirname "$golden")"
    cp "$work/actual" "$golden"
    echo "recorded $golden"
elif [ ! -f "$golden" ]; then
    echo "no golden file $golden (record it with libs/test/test/tools/record.sh)" >&2
    cat -A "$work/actual" | head -200 >&2
    status=1
elif ! diff -a -u "$golden" "$work/actual"; then
    echo "output differs from $golden" >&2
    status=1
fi
exit $status
