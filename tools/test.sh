#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The last lines printed are
# the summary of the test runner.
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

# 1. The tool and every test, built once by clang with AddressSanitizer and
#    UndefinedBehaviorSanitizer (the fuzz targets and the benchmarks too): this one build
#    runs the whole suite at the end. The Debian package and the Windows executable are
#    built on their own below, as they are shipped.
san="$here/build/sanitize"
CC=clang CXX=clang++ cmake -S "$here" -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVELIN_SANITIZE=ON -DORVELIN_BUILD_FUZZERS=ON -DORVELIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$san" --parallel "$jobs"
took "the build of the tool and its tests"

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

# 3. The Debian package, built, checked by lintian, installed, started offscreen and
#    removed; then the package, the Windows zip and its installer built a second time from
#    a copy of the tree elsewhere, later, which must give the same bytes.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash "$here/tests/package/check_deb.sh" "$san/bin/orvelin_resource_probe"
took "the Debian package's check"
bash "$here/tests/package/check_reproducible.sh"
took "the reproducibility check"

# 4. The whole suite: as root, the tests once more as an unprivileged user, shown in full
#    (the tests of read-only and unreadable files only count when permission bits stop the
#    process); then every other test, the fuzz targets for a bounded time and a short pass
#    of each benchmark among them. Its summary closes the run.
(cd "$san" && ctest -V --timeout 1200 -R '^as_unprivileged_user$' |
  sed -n -e 's/^[0-9]*: //p' -e '/Test *#/p' -e '/tests passed/p')
took "the suite as an unprivileged user"
cd "$san"
ctest --output-on-failure --timeout 600 -E '^as_unprivileged_user$'
