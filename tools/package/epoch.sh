#!/usr/bin/env bash
# Prints the time every file of a release carries, in seconds since 1970 (UTC):
# SOURCE_DATE_EPOCH when it is set, else the date of the last commit, else (a tree
# outside git) midnight UTC of the newest version's date in CHANGELOG.md.
#   bash tools/package/epoch.sh <source folder>
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]] || {
    echo "epoch: SOURCE_DATE_EPOCH is not a number of seconds: $SOURCE_DATE_EPOCH" >&2
    exit 1
  }
  echo "$SOURCE_DATE_EPOCH"
elif git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" log -1 --format=%ct
else
  date="$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p' "$root/CHANGELOG.md" | head -n 1)"
  [ -n "$date" ] || {
    echo "epoch: not a git tree and no dated version in $root/CHANGELOG.md" >&2
    exit 1
  }
  date -u -d "$date 00:00:00 UTC" +%s
fi
