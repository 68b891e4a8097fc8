#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The last lines printed are
# the summary of the test runner for the main build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deps.sh
source "$here/tools/deps.sh"
orvelin_install "${ORVELIN_BUILD_PACKAGES[@]}" "${ORVELIN_TEST_PACKAGES[@]}"

jobs="$(nproc)"

# How long each step took, printed as it ends: the run has a time budget.
step_started=$SECONDS
took() {
  echo "test.sh: $1 took $((SECONDS - step_started)) s (run so far $((SECONDS / 60)) min)"
  step_started=$SECONDS
}

# 1. The whole suite once more, and the fuzz targets for a bounded time, built by clang
#    with AddressSanitizer and UndefinedBehaviorSanitizer.
san="$here/build/sanitize"
CC=clang CXX=clang++ cmake -S "$here" -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVELIN_SANITIZE=ON -DORVELIN_BUILD_FUZZERS=ON -DORVELIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$san" --parallel "$jobs"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$san" && ctest --output-on-failure --timeout 600 -LE bench -E '^as_unprivileged_user$')
# As root, the same tests once more as an unprivileged user, shown in full: the tests
# of read-only and unreadable files only count when permission bits stop the process.
(cd "$san" && ctest -V --timeout 1200 -R '^as_unprivileged_user$' |
  sed -n -e 's/^[0-9]*: //p' -e '/Test *#/p' -e '/tests passed/p')
unset ASAN_OPTIONS UBSAN_OPTIONS
took "the sanitizer build and its suite"

# 2. The Windows pieces, cross-compiled with MinGW-w64, tested under Wine: the core, then
#    the tool itself with its window tests (Qt for Windows is built on the first run of a
#    machine, then taken from its cache), and the installer's round trip.
bash "$here/tests/windows/run.sh" "$here/build/windows"
took "the Windows core tests"
bash "$here/tools/windows.sh" --tests
took "the Windows build"
bash "$here/tests/windows/run_ui.sh" "$here/build/windows-app"
took "the Windows window tests"
version="$(sed -n 's/^project(Orvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
bash "$here/tests/windows/check_installer.sh" "$here/dist/orvelin-$version-setup.exe"
took "the installer's round trip"

# 3. The main build and its whole suite; its summary closes the run.
main="$here/build/ci"
cmake -S "$here" -B "$main" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$main" --parallel "$jobs"
took "the main build"
# Before the suite: the Debian package, built, checked by lintian, installed, started
# offscreen and removed; then the package, the Windows zip and its installer built a
# second time from a copy of the tree elsewhere, later, which must give the same bytes.
bash "$here/tests/package/check_deb.sh" "$main/bin/orvelin_resource_probe"
took "the Debian package's check"
bash "$here/tests/package/check_reproducible.sh"
took "the reproducibility check"
cd "$main"
ctest --output-on-failure --timeout 600
