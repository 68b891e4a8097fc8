#!/usr/bin/env bash
# Cross-compiles the core and its Windows files with MinGW-w64 and runs their test program
# under Wine, in a throw-away Wine prefix, with no display. The build folder is the Windows
# build's (tools/windows/CMakeLists.txt, tests/windows/CoreTests.cmake): a new one is
# configured without the tool, which needs Qt for Windows; tools/windows.sh adds the tool
# to it later and finds the core compiled already.
#   bash tests/windows/run.sh [build-folder]      (default: build/windows-app)
# Extra arguments after the folder go to the test program (e.g. --gtest_filter=...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/windows-app}"
shift || true

seconds_since() { echo "$(($(date +%s%N) - $1))" | awk '{ printf "%.1f", $1 / 1e9 }'; }
step_start=$(date +%s%N)

# libyaml's sources, fetched once per build folder.
bash "$root/tests/windows/fetch_libyaml.sh" "$build"
# The tool chain, the generator and the flags the tool's build uses are given to a new
# build folder only: CMake keeps them (and warns when the tool chain is given again).
configure=(-DORVELIN_WINDOWS_CORE_TESTS=ON)
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELIN_REPRODUCIBLE=ON
    -DORVELIN_WINDOWS_APP=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
fi
cmake -S "$root/tools/windows" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target orvelin_windows_tests
echo "Windows build: $(seconds_since "$step_start") s"

# A fresh prefix each run, removed afterwards.
# shellcheck source=tests/windows/wine_prefix.sh
source "$root/tests/windows/wine_prefix.sh"
# Wine keeps the Recycle Bin in the Unix user's freedesktop.org trash: the tests that put
# a folder there get a scratch one, not the real one.
export XDG_DATA_HOME="$scratch/xdg-data"
mkdir -p "$XDG_DATA_HOME"
boot_start=$(date +%s%N)
wine_prefix_boot
echo "Wine first start (new prefix): $(seconds_since "$boot_start") s"

timeout 600 wine "$build/bin/orvelin_windows_tests.exe" --gtest_brief=1 "$@" </dev/null
echo "Windows step: $(seconds_since "$step_start") s"
