#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The last lines printed are
# the summary of the test runner.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deps.sh
source "$here/tools/deps.sh"

jobs="$(nproc)"

# Qt for Windows is built once per machine (about 25 minutes on two idle cores) and then
# taken from its cache. It starts first, in the background and at a lower priority, so
# that it uses what the steps below leave idle (the installation of the other packages,
# tests that wait on Wine, on a process or on one core); the Windows build waits for it.
# What it needs is installed before it, and its source entry made, so that it runs beside
# the installation of the rest without sharing apt with it. Its output goes to a log
# shown if it fails. On a machine that has it already, this ends at once.
# It runs in a process group of its own, stopped whole if this script ends first.
orvelin_install "${ORVELIN_QT_BUILD_PACKAGES[@]}"
bash "$here/tools/windows/deb_src.sh" qt6-base
qt_log="$(mktemp)"
setsid --wait nice -n 10 bash "$here/tools/windows/build_qt.sh" >"$qt_log" 2>&1 &
qt_pid=$!
trap 'kill -- -"$qt_pid" 2>/dev/null || true' EXIT
wait_for_qt() {
  local rc=0
  wait "$qt_pid" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "test.sh: Qt for Windows could not be built (exit code $rc):" >&2
    cat "$qt_log" >&2
    exit 1
  fi
  grep -h 'built in' "$qt_log" || true
  rm -f "$qt_log"
}
orvelin_install "${ORVELIN_BUILD_PACKAGES[@]}" "${ORVELIN_TEST_PACKAGES[@]}" \
  "${ORVELIN_WINDOWS_PACKAGES[@]}"

# How long each step took, printed as it ends: the run has a time budget.
step_started=$SECONDS
took() {
  echo "test.sh: $1 took $((SECONDS - step_started)) s (run so far $((SECONDS / 60)) min)"
  step_started=$SECONDS
}

# 1. The tool and every test, built once by clang with AddressSanitizer and
#    UndefinedBehaviorSanitizer (the fuzz targets and the benchmarks too): this one build
#    runs the whole suite at the end. The Debian package and the Windows executable are
#    built on their own below, as they are shipped. -O1 with line tables only, as
#    sanitizer builds are usually made: the sanitizers' reports keep their file and line,
#    and the build takes about a third less time than at -O2 with full debug information.
san="$here/build/sanitize"
san_flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang CXX=clang++ cmake -S "$here" -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$san_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$san_flags" \
  -DORVELIN_SANITIZE=ON -DORVELIN_BUILD_FUZZERS=ON -DORVELIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$san" --parallel "$jobs"
took "the build of the tool and its tests"

# 2. The tests once more as an unprivileged user (the tests of read-only and unreadable
#    files only count when permission bits stop the process), in the background, one
#    program at a time, its output shown in full when it ends; beside it, the Windows core,
#    cross-compiled with MinGW-w64 (it needs no Qt) in the folder where the Windows build
#    of the tool later finds it compiled, and tested under Wine; then the Debian package,
#    built, checked by lintian, installed, started offscreen and removed. All of this runs
#    while Qt for Windows may still be building.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unprivileged_log="$(mktemp)"
(cd "$san" && ctest -V --timeout 1200 -R '^as_unprivileged_user$' |
  sed -n -e 's/^[0-9]*: //p' -e '/Test *#/p' -e '/tests passed/p') >"$unprivileged_log" 2>&1 &
unprivileged_pid=$!
unprivileged_started=$SECONDS
bash "$here/tests/windows/run.sh" "$here/build/windows-app"
took "the Windows core tests"
bash "$here/tests/package/check_deb.sh" "$san/bin/orvelin_resource_probe"
took "the Debian package's check"
unprivileged_rc=0
wait "$unprivileged_pid" || unprivileged_rc=$?
cat "$unprivileged_log"
rm -f "$unprivileged_log"
[ "$unprivileged_rc" -eq 0 ] || exit "$unprivileged_rc"
echo "test.sh: the suite as an unprivileged user took $((SECONDS - unprivileged_started)) s," \
  "beside the two steps above"
took "the wait for the suite as an unprivileged user"

# 3. The tool for Windows with its window tests under Wine, and the installer's round trip;
#    then the package, the Windows zip and its installer built a second time from a copy
#    of the tree elsewhere, later, which must give the same bytes.
wait_for_qt
took "the wait for Qt for Windows"
bash "$here/tools/windows.sh" --tests
took "the Windows build"
bash "$here/tests/windows/run_ui.sh" "$here/build/windows-app"
took "the Windows window tests"
version="$(sed -n 's/^project(Orvelin VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
bash "$here/tests/windows/check_installer.sh" "$here/dist/orvelin-$version-setup.exe"
took "the installer's round trip"
bash "$here/tests/package/check_reproducible.sh"
took "the reproducibility check"

# 4. Every other test, two at a time, the fuzz targets for a bounded time and a short
#    pass of each benchmark among them. Its summary closes the run.
cd "$san"
ctest --output-on-failure --timeout 600 --parallel "$jobs" -E '^as_unprivileged_user$'
