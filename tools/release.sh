#!/usr/bin/env bash
# Makes every download of a release, from a clean clone, in one command: installs what
# is missing (root or sudo), then writes into dist/
#   orvelin_<version>_amd64.deb                 the Debian package (tools/deb.sh)
#   orvelin-<version>-setup.exe                 the Windows installer (tools/windows.sh)
#   orvelin-<version>-windows-x86_64.zip        the same files, to unpack anywhere
#   SHA256SUMS                                  their checksums, for sha256sum -c
# The version is the one of project(Orvelin VERSION ...) in CMakeLists.txt; CHANGELOG.md
# must have its section. Every file is the same bytes for the same commit (see the
# docs/development.md, "Releasing").
#   bash tools/release.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deps.sh
source "$here/tools/deps.sh"
orvelin_install "${ORVELIN_BUILD_PACKAGES[@]}" "${ORVELIN_WINDOWS_PACKAGES[@]}" dpkg-dev git
started=$SECONDS

fail() {
  echo "release: $*" >&2
  exit 1
}

version="$(sed -n 's/^project(Orvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
[ -n "$version" ] || fail "no project(Orvelin VERSION ...) in CMakeLists.txt"
grep -q "^## ${version//./\\.} ([0-9-]*)$" "$here/CHANGELOG.md" ||
  fail "CHANGELOG.md has no section '## $version (YYYY-MM-DD)' for this version"
# What is shipped must be what was committed: files changed since the last commit would
# be built without being in the source the release names.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
    git -C "$here" status --short --untracked-files=no >&2
    fail "the tree has changes that are not committed; commit them or release from a clean clone"
  fi
  commit="$(git -C "$here" rev-parse HEAD)"
else
  commit="(not a git tree)"
fi
# tools/deb.sh and tools/windows.sh take the same time from the same place.
epoch="$(bash "$here/tools/package/epoch.sh" "$here")"
echo "release: Orvelin $version, commit $commit, SOURCE_DATE_EPOCH=$epoch"

dist="$here/dist"
mkdir -p "$dist"
# Only this release's files and their checksums end up there.
rm -f "$dist"/orvelin_*.deb "$dist"/orvelin-*-setup.exe "$dist"/orvelin-*-windows-x86_64.zip \
  "$dist/SHA256SUMS"

deb="$(bash "$here/tools/deb.sh" "$dist" | tail -n 1)"
bash "$here/tools/windows.sh"
files=("$(basename "$deb")" "orvelin-$version-setup.exe" "orvelin-$version-windows-x86_64.zip")
for f in "${files[@]}"; do
  [ -f "$dist/$f" ] || fail "$dist/$f was not made"
done
(cd "$dist" && sha256sum -- "${files[@]}" >SHA256SUMS && sha256sum --quiet -c SHA256SUMS) ||
  fail "SHA256SUMS does not check"

echo "release: Orvelin $version in $dist ($((SECONDS - started)) s):"
(cd "$dist" && cat SHA256SUMS)
