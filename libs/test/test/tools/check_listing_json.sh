#!/usr/bin/env bash
# Reads a program's JSON listing (--list_content=json) with jq, as an IDE test adapter would: the
# document parses, every unit has the fields of its kind with their types, identifiers are unique,
# every parent is the master suite or a listed suite, a unit's path extends its parent's; and each
# test case's path, given back as --run_test, selects that test case and no other.
# usage: check_listing_json.sh PROGRAM [ARG]...
set -u
command -v jq >/dev/null || { echo "jq is missing (Debian package jq)" >&2; exit 1; }
[ $# -gt 0 ] || { echo "usage: check_listing_json.sh PROGRAM [ARG]..." >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No runtime parameter leaks in from the caller's shell.
for name in $(compgen -e | grep '^VARNO_'); do
    unset "$name"
done

list() { # list OUTPUT [ARG]...
    local out=$1
    shift
    "$@" --list_content=json >"$out" 2>"$work/stderr" </dev/null
    local code=$?
    if [ "$code" != 0 ] || [ -s "$work/stderr" ]; then
        echo "$* --list_content=json: exit code $code" >&2
        cat "$work/stderr" >&2
        return 1
    fi
    jq -e . "$out" >/dev/null || { echo "$* --list_content=json: not one JSON document" >&2; return 1; }
}

list "$work/listing.json" "$@" || exit 1

# A level of a path: a name with every character that the selection reads escaped by a '\'.
schema='
  def text: type == "string";
  def count: type == "number" and . >= 0 and . == floor;
  def level: test("^(\\\\.|[^/\\\\])+$");
  (.version == 1) and (.master.id | count) and (.master.name | text) and (.units | type == "array")
  and ([.units[].id] | length == (unique | length))
  and (.units | all(
        (keys_unsorted[0:9] == ["id","type","parent","path","name","file","line","labels","enabled"])
        and (.type == "suite" or .type == "case") and (.id | count) and (.parent | count)
        and (.path | text) and (.name | text)
        and ((.file | text) and (.line | count) or (.file == null and .line == null))
        and (.labels | type == "array" and all(text)) and (.enabled | type == "boolean")
        and (if .enabled then has("disabled_reason") | not else .disabled_reason | text end)))
  and (.master.id as $master
       | ([.units[] | select(.type == "suite") | {key: (.id | tostring), value: .path}] | from_entries) as $suites
       | all(.units[]; (if .parent == $master then "" else $suites[.parent | tostring] end) as $above
                       | $above != null and (.path | startswith($above + "/"))
                         and (.path[($above | length) + 1:] | level)))
'
if ! jq -e "$schema" "$work/listing.json" >/dev/null; then
    echo "the listing does not have the form an IDE test adapter reads:" >&2
    cat "$work/listing.json" >&2
    exit 1
fi

status=0
while IFS= read -r -d '' path; do
    if ! list "$work/one.json" "$@" "--run_test=$path"; then
        status=1
        continue
    fi
    selected=$(jq -r '[.units[] | select(.type == "case") | .path] | join("\n")' "$work/one.json")
    if [ "$selected" != "$path" ]; then
        echo "--run_test=$path selects:" >&2
        echo "$selected" >&2
        status=1
    fi
done < <(jq -j '.units[] | select(.type == "case") | .path + "\u0000"' "$work/listing.json")
exit $status
