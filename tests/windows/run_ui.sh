#!/usr/bin/env bash
# Runs the window tests built for Windows (tools/windows.sh --tests) under Wine, in a
# throw-away Wine prefix with no display, on Qt's offscreen platform.
#   bash tests/windows/run_ui.sh [build-folder] [program [test functions...]]
# (default build folder: build/windows-app; default: every tst_*.exe in its bin folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/windows-app}"
shift || true
build="$(cd "$build" && pwd)"
bin="$build/bin"
programs=()
if [ $# -gt 0 ]; then
  programs=("$bin/$1.exe")
  shift
else
  programs=("$bin"/tst_*.exe)
fi
[ -f "${programs[0]}" ] || {
  echo "No window tests in $bin: build them with 'bash tools/windows.sh --tests'" >&2
  exit 1
}
started=$(date +%s)

# A Linux path as the Windows program sees it, through Wine's Z: drive.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
if ! timeout 300 wine wineboot --init </dev/null >"$scratch/boot.log" 2>&1; then
  echo "Wine could not prepare its prefix:" >&2
  cat "$scratch/boot.log" >&2
  exit 1
fi

# Wine hands WINEQT_X to the program as QT_X (plain QT_ variables are kept from it).
# QtTest writes to the debugger channel when its output is no console: stderr instead.
export WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR="$(windows_path /usr/share/fonts/truetype/liberation)"
export ORVELIN_TEST_BIN="$(windows_path "$bin")"
export ORVELIN_TEST_DATA="$(windows_path "$root/tests/data")"

status=0
for program in "${programs[@]}"; do
  name="$(basename "$program" .exe)"
  echo "== $name (Windows, under Wine)"
  set +e
  timeout 900 wine "$program" "$@" </dev/null 2>&1 | tr -d '\r'
  result=${PIPESTATUS[0]}
  set -e
  if [ "$result" -ne 0 ]; then
    echo "$name: exit status $result" >&2
    status=1
  fi
done
echo "Windows window tests: $(($(date +%s) - started)) s"
exit "$status"
