#!/usr/bin/env bash
# Installs what is missing, then builds the Debian package from a Release build of the
# tool alone and copies it into OUTDIR (default dist/); its path is the last line printed.
#   bash tools/deb.sh [OUTDIR]
# ORVELIN_DEB_BUILD names the build folder (default build/package).
# The same commit gives the same bytes, wherever the tree lies and whenever it is built:
# every time in the package is SOURCE_DATE_EPOCH (tools/package/epoch.sh: the last
# commit's date), its owners are root, its members sorted, and the compiler writes no
# path of this machine into the executable (ORVELIN_REPRODUCIBLE).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deps.sh
source "$here/tools/deps.sh"
orvelin_install "${ORVELIN_BUILD_PACKAGES[@]}" dpkg-dev

out="${1:-$here/dist}"
build="${ORVELIN_DEB_BUILD:-$here/build/package}"
SOURCE_DATE_EPOCH="$(bash "$here/tools/package/epoch.sh" "$here")"
export SOURCE_DATE_EPOCH
# The permission bits of what is installed do not depend on who builds.
umask 022

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVELIN_REPRODUCIBLE=ON \
  -DORVELIN_BUILD_TESTS=OFF -DORVELIN_BUILD_BENCHMARKS=OFF -DORVELIN_BUILD_FUZZERS=OFF \
  -DORVELIN_SANITIZE=OFF >/dev/null
nice cmake --build "$build" --parallel "$(nproc)" --target orvelin orvelin_docs
rm -f "$build"/orvelin_*.deb
log="$build/cpack.log"
(cd "$build" && cpack -G DEB >"$log" 2>&1) || {
  cat "$log" >&2
  echo "cpack -G DEB failed" >&2
  exit 1
}
debs=("$build"/orvelin_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "cpack made no single orvelin_*.deb in $build" >&2
  exit 1
fi
mkdir -p "$out"
deb="$(cd "$out" && pwd)/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"
chmod 0644 "$deb"
echo "$deb"
