#!/usr/bin/env bash
# Runs the output_files program, whose first case calls setlocale(LC_ALL, ""), once under the C
# locale and once under a German one (decimal comma, grouping by dots), with every machine-read
# output: the JUnit file, the HTML report, the XML log and the XML report. With every run of
# digits, and every readable duration, taken for one (times differ), the two runs' files must be
# the same byte for byte, and the JUnit times must read as seconds with a decimal point. The German locale is compiled here from
# the C library's sources (the locales package) into a folder of the test's own.
#
# usage: locale_numbers.sh PROGRAM
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program="$1"

mkdir "$work/locales"
if ! localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1 ||
    [ "$(LOCPATH="$work/locales" LC_ALL=de_DE.UTF-8 locale decimal_point 2>/dev/null)" != "," ]; then
    echo "skipped: the de_DE.UTF-8 locale cannot be made here (localedef, the locales package)"
    exit 77
fi

run() { # folder, locale
    mkdir "$work/$1"
    LOCPATH="$work/locales" LC_ALL="$2" "$program" --junit_file="$work/$1/junit.xml" \
        --html_report="$work/$1/report.html" --log_file="$work/$1/log.xml" --report_file="$work/$1/report.xml" \
        --output_format=XML --log_level=all --report_level=detailed </dev/null >/dev/null 2>&1
    echo $?
}
status=0
for folder in c german; do
    locale=C
    [ "$folder" = german ] && locale=de_DE.UTF-8
    code=$(run "$folder" "$locale")
    if [ "$code" != 201 ]; then
        echo "$locale: exit code $code, not 201"; status=1
    fi
done
digits_as_one() { # file; a readable duration ("850 us", "1.5 ms") is one too, whatever its unit
    local as_one='s/\b[0-9]\+\(\.[0-9]\+\)\? \(us\|ms\|s\|min\)\b/D/g; s/[0-9]\+/N/g'
    if [ "${1##*.}" = html ]; then grep -v '^<g><title>' "$1" | sed "$as_one" | sort; else sed "$as_one" "$1"; fi
}
for file in junit.xml report.html log.xml report.xml; do
    if ! diff <(digits_as_one "$work/c/$file") <(digits_as_one "$work/german/$file") >"$work/diff"; then
        echo "$file differs under de_DE.UTF-8 (digits taken for one):"; head -20 "$work/diff"; status=1
    fi
done
if grep -nE '[0-9],[0-9]' "$work/german/"*; then
    echo "a number with a decimal comma under de_DE.UTF-8"; status=1
fi
for file in junit.xml log.xml report.xml; do
    xmllint --noout "$work/german/$file" || status=1
done
bad_times=$(grep -o ' time="[^"]*"' "$work/german/junit.xml" | grep -vcE '^ time="[0-9]+\.[0-9]{3}"$')
if [ "$bad_times" != 0 ]; then
    echo "junit.xml: $bad_times times are not seconds with a decimal point:"
    grep -o ' time="[^"]*"' "$work/german/junit.xml" | sort -u | head; status=1
fi
exit $status
