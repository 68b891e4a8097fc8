#!/usr/bin/env bash
# Installs what is missing, then builds the tool for 64-bit Windows and what a Windows
# user downloads:
#   dist/orvelin-<version>-setup.exe               the installer (per user, no admin rights)
#   dist/orvelin-<version>-windows-x86_64.zip      the same files, to unpack anywhere
# Qt for Windows is built once per machine from Debian's source (tools/windows/build_qt.sh,
# about 25 minutes on two idle cores) and kept in /var/cache/orvelin; later runs reuse it.
#   bash tools/windows.sh [--tests]      --tests: also builds the window tests for Wine
# ORVELIN_WINDOWS_BUILD names the build folder (default build/windows-app), ORVELIN_DIST
# the folder they are written to (default dist).
# The same commit gives the same zip and installer, wherever the tree lies and whenever
# it is built: the linker, strip and Qt's resource compiler take SOURCE_DATE_EPOCH (the
# last commit's date, tools/package/epoch.sh) for the times they write, the compiler
# writes no path of this machine (ORVELIN_REPRODUCIBLE), and the files put in the zip
# and the installer carry that time, fixed permission bits, in sorted order.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deps.sh
source "$here/tools/deps.sh"
orvelin_install "${ORVELIN_WINDOWS_PACKAGES[@]}"

tests=OFF
if [ "${1:-}" = "--tests" ]; then
  tests=ON
fi
seconds_since() { echo "$(($(date +%s) - $1))"; }
started=$(date +%s)

# 1. Qt for Windows, from the cache or built into it.
qt="$(bash "$here/tools/windows/build_qt.sh" | tail -n 1)"
if [ ! -f "$qt/.complete" ]; then
  echo "Qt for Windows: no usable prefix ($qt)" >&2
  exit 1
fi
echo "Qt for Windows: $qt"
# From here on, for what is shipped (Qt's own build above is left as it was).
SOURCE_DATE_EPOCH="$(bash "$here/tools/package/epoch.sh" "$here")"
export SOURCE_DATE_EPOCH
umask 022

# 2. orvelin.exe (and the window tests), from the same sources as the Linux tool.
build="${ORVELIN_WINDOWS_BUILD:-$here/build/windows-app}"
bash "$here/tests/windows/fetch_libyaml.sh" "$build"
# The folder may hold the core's tests already (tests/windows/run.sh, without the tool):
# the tool is turned on and Qt given; the core's libraries are found compiled.
configure=(-DORVELIN_WINDOWS_APP=ON -DORVELIN_WINDOWS_TESTS="$tests" -DORVELIN_REPRODUCIBLE=ON
  -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_FIND_ROOT_PATH="$qt"
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
# The tool chain is given to a new build folder only: CMake keeps it.
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake")
fi
cmake -S "$here/tools/windows" -B "$build" "${configure[@]}" >/dev/null
targets=(orvelin)
if [ "$tests" = ON ]; then
  targets+=(window_tests)
fi
nice cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

# 3. What is shipped: the executable (stripped) and its icons, which it looks for beside
#    itself (the .ico also marks the program folders it makes), and the user's guide with
#    its pictures, which "Aide" -> "Guide d'utilisation" opens from beside it too.
version="$(sed -n 's/^project(Orvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
stage="$build/stage/Orvelin"
rm -rf "$build/stage"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/orvelin.exe" "$build/bin/orvelin.exe"
cp "$here/resources/Tovique.ico" "$here/resources/Tovique.png" "$stage/"
mkdir -p "$stage/images"
cp "$here/docs/guide.md" "$stage/"
cp "$here/docs/images/"*.png "$stage/images/"
if x86_64-w64-mingw32-objdump -p "$stage/orvelin.exe" |
  grep -iE 'DLL Name: (libgcc|libstdc|libwinpthread|Qt6|libyaml)'; then
  echo "orvelin.exe needs a DLL that is not part of Windows" >&2
  exit 1
fi

# Every file and the folder: the release's time, and bits that do not depend on the
# builder's umask.
chmod 0755 "$stage" "$stage/orvelin.exe"
chmod 0644 "$stage/Tovique.ico" "$stage/Tovique.png"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

dist="${ORVELIN_DIST:-$here/dist}"
mkdir -p "$dist"
dist="$(cd "$dist" && pwd)"
setup="$dist/orvelin-$version-setup.exe"
zipfile="$dist/orvelin-$version-windows-x86_64.zip"
rm -f "$setup" "$zipfile"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
  "$here/tools/windows/orvelin.nsi"
# A zip entry's time is local time: UTC here. The names in sorted order, without the
# extra fields of owners and precise times (-X).
(cd "$build/stage" && find Orvelin | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zipfile")

echo "Windows build: $(seconds_since "$started") s"
ls -l "$setup" "$zipfile"
