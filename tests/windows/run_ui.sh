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

# shellcheck source=tests/windows/wine_prefix.sh
source "$root/tests/windows/wine_prefix.sh"
# Wine keeps the Recycle Bin in the Unix user's freedesktop.org trash: a version the
# overview puts there goes to a scratch one, not the real one.
export XDG_DATA_HOME="$scratch/xdg-data"
mkdir -p "$XDG_DATA_HOME"
wine_prefix_boot

# Wine hands WINEQT_X to the program as QT_X (plain QT_ variables are kept from it).
# QtTest writes to the debugger channel when its output is no console: stderr instead.
export WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
# The window asks for Arial, which every Windows has. The offscreen platform reads the
# fonts of one folder and gives a family it lacks another of that folder's (with all of
# Debian's Liberation fonts, a wider one: a one-line message took two). The folder holds
# Liberation Sans alone, made with Arial's metrics, so texts take the room they take on
# Windows.
mkdir -p "$scratch/fonts"
cp /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf "$scratch/fonts/"
WINEQT_QPA_FONTDIR="$(windows_path "$scratch/fonts")"
ORVELIN_TEST_BIN="$(windows_path "$bin")"
ORVELIN_TEST_DATA="$(windows_path "$root/tests/data")"
export WINEQT_QPA_FONTDIR ORVELIN_TEST_BIN ORVELIN_TEST_DATA

status=0
for program in "${programs[@]}"; do
  name="$(basename "$program" .exe)"
  echo "== $name (Windows, under Wine)"
  # Into a file first: a program the test starts (Explorer showing a folder) inherits
  # the output and may outlive the test, so a pipe would never see its end.
  set +e
  timeout 900 wine "$program" "$@" </dev/null >"$scratch/$name.log" 2>&1
  result=$?
  set -e
  tr -d '\r' <"$scratch/$name.log"
  if [ "$result" -ne 0 ]; then
    echo "$name: exit status $result" >&2
    status=1
  fi
done
echo "Windows window tests: $(($(date +%s) - started)) s"
exit "$status"
