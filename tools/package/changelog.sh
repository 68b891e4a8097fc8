#!/usr/bin/env bash
# Writes the Debian changelog of the package from CHANGELOG.md, kept by hand: one entry
# per "## X.Y.Z (YYYY-MM-DD)" section, its "- " points as "  * " items, signed by the
# maintainer on the section's date (00:00 UTC).
#   bash tools/package/changelog.sh CHANGELOG.md "Name <address>" > changelog
# Fails on a section without a date or without points, on a line that is neither a point
# nor its continuation, and on a line longer than the 80 columns Debian allows.
set -euo pipefail
[ $# -eq 2 ] || {
  echo "usage: $0 CHANGELOG.md 'Name <address>'" >&2
  exit 2
}
source_file="$1"
maintainer="$2"

fail() {
  echo "changelog: $source_file:$line_no: $*" >&2
  exit 1
}

version=""
date=""
items=0
line_no=0
entries=0
out=""

close_entry() {
  [ -n "$version" ] || return 0
  [ "$items" -gt 0 ] || fail "version $version has no points"
  out+=$'\n'" -- $maintainer  $(LC_ALL=C date -u -R -d "$date 00:00:00 UTC")"$'\n'
  entries=$((entries + 1))
}

emit() { # one line of the entry's body
  local text="$1"
  # Columns, not bytes: the points are French.
  [ "$(printf '%s' "$text" | LC_ALL=C.UTF-8 wc -m)" -le 80 ] || fail "line longer than 80 columns once indented"
  out+="$text"$'\n'
}

while IFS= read -r line || [ -n "$line" ]; do
  line_no=$((line_no + 1))
  if [[ "$line" =~ ^##\  ]]; then
    close_entry
    [[ "$line" =~ ^##\ ([0-9]+\.[0-9]+\.[0-9]+)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]] ||
      fail "a version's title is '## X.Y.Z (YYYY-MM-DD)', not '$line'"
    version="${BASH_REMATCH[1]}"
    date="${BASH_REMATCH[2]}"
    LC_ALL=C date -u -d "$date" >/dev/null 2>&1 || fail "no such date: $date"
    items=0
    [ "$entries" -eq 0 ] || out+=$'\n'
    out+="orvelin ($version) unstable; urgency=medium"$'\n\n'
    continue
  fi
  # Before the first version: the file's own introduction.
  [ -n "$version" ] || continue
  case "$line" in
  "") ;;
  "- "*)
    items=$((items + 1))
    emit "  * ${line#- }"
    ;;
  "  "[!\ ]*)
    [ "$items" -gt 0 ] || fail "a continuation before the first point"
    emit "    ${line#  }"
    ;;
  *) fail "neither a point ('- ') nor its continuation (two spaces): '$line'" ;;
  esac
done <"$source_file"
close_entry
[ "$entries" -gt 0 ] || {
  line_no=0
  fail "no version"
}
printf '%s' "$out"
