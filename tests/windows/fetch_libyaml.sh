#!/usr/bin/env bash
# Puts libyaml's sources, from Debian's own source package, in <folder>/libyaml for the
# Windows build to compile with MinGW-w64 (tools/windows/CMakeLists.txt). Does
# nothing when they are there already, so the download happens once per build folder.
#   bash tests/windows/fetch_libyaml.sh <folder>
# On a machine without a source entry for its own release, one is added
# (/etc/apt/sources.list.d/orvelin-src.sources) and the package lists are updated: as
# root, or through sudo.
set -euo pipefail
# Absolute: apt-get runs in a folder of its own below.
mkdir -p "$1"
dest="$(cd "$1" && pwd)"
target="$dest/libyaml"
if [ -f "$target/src/api.c" ] && [ -f "$target/include/yaml.h" ]; then
  exit 0
fi

started=$(date +%s%N)
# Another engineer's apt may hold the lock for a while on a shared machine.
apt_wait=(-o DPkg::Lock::Timeout=300)
mkdir -p "$dest"
log="$(mktemp "$dest/libyaml-fetch.XXXXXX.log")"
work="$(mktemp -d "$dest/libyaml-fetch.XXXXXX")"
finish() { rm -rf "$work" "$log"; }
trap finish EXIT
# Only what went wrong is shown.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "libyaml sources: '$*' failed:" >&2
    cat "$log" >&2
    exit 1
  fi
}

# A source entry for the machine's release, added when missing (shared with the Qt build).
bash "$(dirname "${BASH_SOURCE[0]}")/../../tools/windows/deb_src.sh" libyaml

# apt-get source downloads into the current folder and unpacks there with dpkg-source.
chmod 755 "$work"
(cd "$work" && quietly apt-get "${apt_wait[@]}" source libyaml)
unpacked=("$work"/libyaml-*/)
if [ ${#unpacked[@]} -ne 1 ] || [ ! -f "${unpacked[0]}/src/api.c" ]; then
  echo "libyaml sources: unexpected layout after apt-get source:" >&2
  ls -la "$work" >&2
  exit 1
fi
rm -rf "$target"
mv "${unpacked[0]}" "$target"
echo "libyaml sources ($(basename "${unpacked[0]}")): $(echo "$(($(date +%s%N) - started))" |
  awk '{ printf "%.1f", $1 / 1e9 }') s"
