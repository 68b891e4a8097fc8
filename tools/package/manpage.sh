#!/usr/bin/env bash
# Writes the manual page orvelin(1), in French, from what the built tool itself says:
# its --help text (usage line, description, options, closing lines) and its --version.
# The name line is the AppStream summary; the date is that of the version's section in
# CHANGELOG.md, so the page changes only with the tool.
#   bash tools/package/manpage.sh <built orvelin> <source folder> > orvelin.1
set -euo pipefail
[ $# -eq 2 ] || {
  echo "usage: $0 ORVELIN SOURCE_FOLDER" >&2
  exit 2
}
tool="$1"
root="$2"
fail() {
  echo "manpage: $*" >&2
  exit 1
}

# The tool answers both without a display. In the sanitizer build, the leak check's end
# of run is not this page's business.
run_tool=(env -u DISPLAY -u WAYLAND_DISPLAY
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$tool")
help="$("${run_tool[@]}" --help)" || fail "$tool --help failed"
version_line="$("${run_tool[@]}" --version)" || fail "$tool --version failed"
[[ "$version_line" =~ ^Orvelin\ ([0-9.]+)$ ]] || fail "unexpected --version: $version_line"
version="${BASH_REMATCH[1]}"
date="$(sed -n "s/^## ${version//./\\.} (\([0-9-]*\))$/\1/p" "$root/CHANGELOG.md")"
[ -n "$date" ] || fail "CHANGELOG.md has no section for version $version"
summary="$(sed -n 's:.*<summary>\(.*\)</summary>.*:\1:p' \
  "$root/resources/fr.orvelin.orvelin.metainfo.xml")"
[ -n "$summary" ] || fail "no summary in the AppStream metainfo"

# Text for roff: backslashes kept, a dash that starts an option is a minus sign, a line
# never starts a request.
roff() {
  sed -e 's/\\/\\e/g' \
    -e 's/\(^\|[[:space:](]\)--/\1\\-\\-/g' -e 's/\(^\|[[:space:](]\)-/\1\\-/g' \
    -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

echo '.\" -*- coding: UTF-8 -*-'
echo ".\\\" Written by tools/package/manpage.sh from orvelin --help; edit the tool's text."
echo ".TH ORVELIN 1 \"$date\" \"Orvelin $version\" \"Commandes de l'utilisateur\""
echo ".SH NOM"
echo "orvelin \\- ${summary,}" | sed -e 's/^\([.]\)/\\\&\1/'

section=usage # usage, description, options, after
# A blank line of the help starts a new paragraph, once text follows in the same section.
pending_paragraph=0
wrote=0 # whether the section has text yet
text() {
  if [ "$pending_paragraph" -eq 1 ]; then
    echo ".PP"
    pending_paragraph=0
  fi
  printf '%s\n' "$1" | roff
  wrote=1
}
new_section() {
  echo ".SH $1"
  pending_paragraph=0
  wrote=0
}
while IFS= read -r line; do
  case "$section" in
  usage)
    [[ "$line" =~ ^Utilisation\ :\ orvelin(\ (.*))?$ ]] ||
      fail "the help does not begin with its usage line: $line"
    new_section SYNOPSIS
    echo ".B orvelin"
    # Words in capitals are what the user puts there.
    [ -z "${BASH_REMATCH[2]}" ] ||
      printf '%s\n' "${BASH_REMATCH[2]}" | roff | sed -e 's/\b\([A-Z][A-Z]*\)\b/\\fI\1\\fR/g'
    new_section DESCRIPTION
    section=description
    ;;
  description)
    if [ "$line" = "Options :" ]; then
      new_section OPTIONS
      section=options
    elif [ -z "$line" ]; then
      pending_paragraph=$wrote
    else
      text "$line"
    fi
    ;;
  options)
    if [[ "$line" =~ ^\ +(-[^\ ].*[^\ ])\ \ +([^\ ].*)$ ]]; then
      echo ".TP"
      # "-h, --help": each name in bold, the comma plain.
      printf '%s\n' "${BASH_REMATCH[1]}" | roff | sed -e 's/\(\\-[^, ]*\)/\\fB\1\\fR/g'
      printf '%s\n' "${BASH_REMATCH[2]}" | roff
      wrote=1
    elif [ "$wrote" -eq 1 ] && [[ "$line" =~ ^\ {8,}([^\ -].*)$ ]]; then
      # A description that goes on, under the one above.
      printf '%s\n' "${BASH_REMATCH[1]}" | roff
    elif [ -z "$line" ]; then
      pending_paragraph=$wrote
      section=after
    else
      fail "unexpected line among the options: $line"
    fi
    ;;
  after)
    if [ -z "$line" ]; then
      pending_paragraph=$wrote
    else
      text "$line"
    fi
    ;;
  esac
done <<<"$help"
case "$section" in usage | description) fail "no options in the help" ;; esac
