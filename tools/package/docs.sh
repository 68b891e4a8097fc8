#!/usr/bin/env bash
# Writes the package's generated documents into OUTDIR, compressed as Debian wants them
# (gzip -9, no name or time inside): orvelin.1.gz, the manual page, from the built
# tool's --help (manpage.sh), and changelog.gz, from CHANGELOG.md (changelog.sh).
#   bash tools/package/docs.sh <built orvelin> <source folder> 'Name <address>' OUTDIR
set -euo pipefail
[ $# -eq 4 ] || {
  echo "usage: $0 ORVELIN SOURCE_FOLDER MAINTAINER OUTDIR" >&2
  exit 2
}
here="$(dirname "${BASH_SOURCE[0]}")"
mkdir -p "$4"
bash "$here/manpage.sh" "$1" "$2" | gzip -9n >"$4/orvelin.1.gz.tmp"
bash "$here/changelog.sh" "$2/CHANGELOG.md" "$3" | gzip -9n >"$4/changelog.gz.tmp"
mv "$4/orvelin.1.gz.tmp" "$4/orvelin.1.gz"
mv "$4/changelog.gz.tmp" "$4/changelog.gz"
