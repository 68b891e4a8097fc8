#!/usr/bin/env bash
# Builds the release's files twice from the same sources and checks that both builds
# give the same bytes: the Debian package and, when Qt for Windows is in the cache, the
# Windows zip and installer. The first build is made in this tree (build/package,
# build/windows-app); the second from a copy of the tree in another folder, with its
# build folders elsewhere still, later, and with every source file's time set to the
# moment of the copy: neither the clock, nor the files' times, nor the folders the
# sources and builds lie in may reach what is shipped.
#   bash tests/package/check_reproducible.sh
# Installs what the builds need when it is missing (root or sudo), like tools/deb.sh
# and tools/windows.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
started=$SECONDS

fail() {
  echo "check_reproducible: FAILED: $*" >&2
  exit 1
}
step() { echo "check_reproducible: [$((SECONDS - started)) s] $*"; }

tmp="$(mktemp -d /tmp/orvelin-reproducible.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

# Both builds stand for the same commit: the second one, outside git, is given its time.
SOURCE_DATE_EPOCH="$(bash "$here/tools/package/epoch.sh" "$here")"
export SOURCE_DATE_EPOCH
step "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC)"

# Shows what differs between two packages: their members, then the files inside.
explain_debs() {
  ar tv "$1" >"$tmp/ar-1" 2>&1 || true
  ar tv "$2" >"$tmp/ar-2" 2>&1 || true
  diff "$tmp/ar-1" "$tmp/ar-2" >&2 || true
  { dpkg-deb -R "$1" "$tmp/x-1" && dpkg-deb -R "$2" "$tmp/x-2" && diff -r "$tmp/x-1" "$tmp/x-2" >&2; } || true
  dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time >"$tmp/t-1"
  dpkg-deb --fsys-tarfile "$2" | tar -tv --full-time >"$tmp/t-2"
  diff "$tmp/t-1" "$tmp/t-2" >&2 || true
}

same_bytes() { # what, first file, second file
  [ -f "$2" ] || fail "no $1 from the first build ($2)"
  [ -f "$3" ] || fail "no $1 from the second build ($3)"
  if cmp -s "$2" "$3"; then
    step "$1: the same bytes twice, sha256 $(sha256sum <"$2" | cut -d' ' -f1)"
    return 0
  fi
  cmp "$2" "$3" >&2 || true
  return 1
}

# 1. The Debian package, in this tree.
step "Debian package, first build (build/package)"
ORVELIN_DEB_BUILD="$here/build/package" bash "$here/tools/deb.sh" "$tmp/deb-1" >"$tmp/deb-1.log" 2>&1 ||
  { cat "$tmp/deb-1.log"; fail "tools/deb.sh failed in $here"; }
deb_1="$(tail -n 1 "$tmp/deb-1.log")"

# 2. A copy of the sources in another folder, each file dated now: the files git knows
#    of and the new ones it does not ignore, or, outside git, everything but the builds.
copy="$tmp/elsewhere/orvelin"
mkdir -p "$copy"
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf -) | tar -C "$copy" --touch -xf -
else
  (cd "$here" && tar --exclude=./build --exclude=./dist -cf - .) | tar -C "$copy" --touch -xf -
fi
[ -f "$copy/CMakeLists.txt" ] || fail "the copy of the sources in $copy is incomplete"
step "Debian package, second build (from $copy, build folder $tmp/build-deb)"
ORVELIN_DEB_BUILD="$tmp/build-deb" bash "$copy/tools/deb.sh" "$tmp/deb-2" >"$tmp/deb-2.log" 2>&1 ||
  { cat "$tmp/deb-2.log"; fail "tools/deb.sh failed in $copy"; }
deb_2="$(tail -n 1 "$tmp/deb-2.log")"
[ "$(basename "$deb_1")" = "$(basename "$deb_2")" ] ||
  fail "the two builds named their packages $(basename "$deb_1") and $(basename "$deb_2")"
same_bytes "Debian package $(basename "$deb_1")" "$deb_1" "$deb_2" || {
  explain_debs "$deb_1" "$deb_2"
  fail "two builds of the same sources gave different packages"
}

# 3. The Windows zip and installer, when Qt for Windows is in the cache (tools/test.sh
#    builds it before this check).
cache="${ORVELIN_CACHE:-/var/cache/orvelin}"
if ! compgen -G "$cache/*/.complete" >/dev/null; then
  [ "${CI:-}" != true ] || fail "Qt for Windows is not in $cache"
  step "SKIPPED the Windows zip and installer: Qt for Windows is not in $cache"
  step "passed in $((SECONDS - started)) s"
  exit 0
fi
step "Windows zip and installer, first build (build/windows-app)"
ORVELIN_DIST="$tmp/windows-1" bash "$here/tools/windows.sh" >"$tmp/windows-1.log" 2>&1 ||
  { cat "$tmp/windows-1.log"; fail "tools/windows.sh failed in $here"; }
# The second build folder gets the libyaml sources the first one has: the same files,
# without a second download.
mkdir -p "$tmp/build-windows"
if [ -d "$here/build/windows-app/libyaml" ]; then
  cp -r "$here/build/windows-app/libyaml" "$tmp/build-windows/"
fi
step "Windows zip and installer, second build (from $copy, build folder $tmp/build-windows)"
ORVELIN_WINDOWS_BUILD="$tmp/build-windows" ORVELIN_DIST="$tmp/windows-2" \
  bash "$copy/tools/windows.sh" >"$tmp/windows-2.log" 2>&1 ||
  { cat "$tmp/windows-2.log"; fail "tools/windows.sh failed in $copy"; }
version="$(sed -n 's/^project(Orvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
zip_name="orvelin-$version-windows-x86_64.zip"
setup_name="orvelin-$version-setup.exe"
differs=()
same_bytes "Windows zip $zip_name" "$tmp/windows-1/$zip_name" "$tmp/windows-2/$zip_name" || {
  unzip -Z -l "$tmp/windows-1/$zip_name" >&2 || true
  unzip -Z -l "$tmp/windows-2/$zip_name" >&2 || true
  # Which file inside differs.
  mkdir -p "$tmp/z-1" "$tmp/z-2"
  { unzip -q "$tmp/windows-1/$zip_name" -d "$tmp/z-1" &&
    unzip -q "$tmp/windows-2/$zip_name" -d "$tmp/z-2" && diff -r "$tmp/z-1" "$tmp/z-2" >&2; } || true
  differs+=("the Windows zip")
}
same_bytes "Windows installer $setup_name" "$tmp/windows-1/$setup_name" \
  "$tmp/windows-2/$setup_name" || differs+=("the Windows installer")
[ ${#differs[@]} -eq 0 ] || fail "two builds of the same sources gave different bytes: ${differs[*]}"
step "passed in $((SECONDS - started)) s"
