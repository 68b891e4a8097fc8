#!/usr/bin/env bash
# The installer's round trip under Wine, in a scratch Wine prefix with no display:
# installs silently (/S), checks what was put where (the tool and its icons under
# %LOCALAPPDATA%\Programs\Orvelin, the Start-menu shortcut, the working folder
# %APPDATA%\Orvelin, the entry of "Apps & features"), runs the installed
# "orvelin.exe --version > v.txt" and reads the version, starts it as its shortcut does
# on a virtual X display (Xvfb) and looks for the first-use window and its French chooser
# (tests/windows/probe/orvelin_window_probe.cpp), installs again while it runs (refused
# with a non-zero status, the installation left whole) and once it has ended (an
# upgrade), leaves a settings file of the user's in the working folder, uninstalls
# silently and checks that only that file is left of it all. The publisher is checked in
# the uninstall entry and in the version information of the installer and the tool.
#   bash tests/windows/check_installer.sh dist/orvelin-<version>-setup.exe
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
version="$(basename "$setup" | sed -n 's/^orvelin-\(.*\)-setup\.exe$/\1/p')"
if [ -z "$version" ]; then
  echo "installer check: cannot read the version in the name $setup" >&2
  exit 1
fi
started=$(date +%s)

# shellcheck source=tests/windows/wine_prefix.sh
source "$root/tests/windows/wine_prefix.sh"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
  fi
  wine_prefix_cleanup
}
trap cleanup EXIT
fail() {
  echo "installer check: $*" >&2
  exit 1
}

wine_prefix_boot
# The folders as this Windows user has them, in Linux form.
folder() {
  local windows
  windows="$(wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')"
  winepath -u "$windows" 2>/dev/null
}
local_app_data="$(folder LOCALAPPDATA)"
app_data="$(folder APPDATA)"
start_menu="$app_data/Microsoft/Windows/Start Menu/Programs"
installed="$local_app_data/Programs/Orvelin"
[ -d "$local_app_data" ] && [ -d "$app_data" ] || fail "no LOCALAPPDATA or APPDATA in the prefix"
# Everything in the user's folders before, to compare with what is left afterwards.
user_root="$(dirname "$(dirname "$local_app_data")")"
(cd "$user_root" && find . | sort) >"$scratch/before.txt"

# Install, silently, as a user without administrator rights would.
timeout 300 wine "$setup" /S </dev/null || fail "the installer failed (status $?)"
wineserver -w
for f in orvelin.exe Tovique.ico Tovique.png guide.md images/premiere-utilisation.png desinstaller.exe; do
  [ -f "$installed/$f" ] || fail "not installed: $installed/$f"
done
[ -f "$start_menu/Orvelin.lnk" ] || fail "no Start-menu shortcut in $start_menu"
[ -d "$app_data/Orvelin" ] || fail "no working folder $app_data/Orvelin"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvelin'
# One value of the uninstall entry, or nothing.
entry() {
  wine reg query "$uninstall_key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_SZ *//p"
}
[ "$(entry DisplayVersion)" = "$version" ] || fail "no uninstall entry with version $version"
# The publisher, in the uninstall entry and in both programs' version information
# (UTF-16 texts: the key, then its value).
[ "$(entry Publisher)" = "Orvelin" ] || fail "the uninstall entry names no publisher"
for program in "$setup" "$installed/orvelin.exe"; do
  [ "$(strings -el "$program" | grep -A1 -x CompanyName | tail -n 1)" = "Orvelin" ] ||
    fail "no publisher (CompanyName) in the version information of $program"
done
# What Wine itself makes while the tool runs (caches, temporary files) is no concern of
# the uninstaller: it is told apart below.
(cd "$user_root" && find . | sort) >"$scratch/installed.txt"
echo "Installed silently into $(wine cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null |
  tr -d '\r')\\Programs\\Orvelin"

# The installed tool answers --version on its redirected standard output.
(cd "$scratch" && timeout 120 wine "$installed/orvelin.exe" --version >v.txt </dev/null) ||
  fail "orvelin.exe --version failed (status $?)"
printf 'Orvelin %s\r\n' "$version" >"$scratch/expected.txt"
if ! cmp -s "$scratch/v.txt" "$scratch/expected.txt"; then
  echo "orvelin.exe --version wrote:" >&2
  od -c "$scratch/v.txt" >&2
  fail "not the version $version"
fi
echo "Installed orvelin.exe --version: $(tr -d '\r' <"$scratch/v.txt")"

# Started as its shortcut starts it (in the working folder, which holds no Fiparam.json
# yet), on a virtual display: the first-use window comes, titled as on Linux, and a click
# on the configuration file's button opens the chooser, in French.
x86_64-w64-mingw32-g++-posix -O2 -static -o "$scratch/probe.exe" \
  "$root/tests/windows/probe/orvelin_window_probe.cpp" -lshell32
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY
(cd "$app_data/Orvelin" && exec wine "$installed/orvelin.exe" </dev/null >"$scratch/tool.log" 2>&1) &
title="$(timeout 180 wine "$scratch/probe.exe" wait "Orvelin : " 150 </dev/null)" ||
  fail "the installed tool showed no window: $(cat "$scratch/tool.log")"
title="${title%$'\r'}"
[ "$title" = "Orvelin : Création ou modification d'un programme Arduino" ] ||
  fail "the window is titled '$title'"
echo "Installed orvelin.exe started: window '$title'"
# The button "Fichier 'arduino-cli.yaml' utilisé par l'IDE Arduino ?" sits at (10, 75)
# below the menu bar.
wine "$scratch/probe.exe" click "Orvelin : " 100 108 </dev/null || fail "cannot click in the window"
chooser="$(timeout 60 wine "$scratch/probe.exe" wait "Ouvrir" 45 </dev/null)" ||
  fail "no French chooser ('Ouvrir') after a click on the configuration file's button"
echo "Its chooser: '${chooser%$'\r'}'"

# An upgrade while the installed tool runs: the silent installer stops with a non-zero
# status before writing anything. The installation is first made recognisable as an
# older one (another version in its entry, other bytes in an icon), which a completed
# installation would replace.
# Every installed file (the guide's pictures are in a folder of their own) and its sum.
installed_sums() {
  (cd "$installed" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum --)
}
wine reg add "$uninstall_key" /v DisplayVersion /d 0.0.1-ancienne /f </dev/null >/dev/null 2>&1
printf 'ancienne' >>"$installed/Tovique.png"
installed_sums >"$scratch/old.sha"
status=0
timeout 300 wine "$setup" /S </dev/null || status=$?
[ "$status" -ne 0 ] || fail "setup.exe /S over a running orvelin.exe reported success"
[ "$status" -ne 124 ] || fail "setup.exe /S over a running orvelin.exe did not end"
installed_sums >"$scratch/refused.sha"
cmp -s "$scratch/old.sha" "$scratch/refused.sha" ||
  fail "the refused upgrade changed the installed files: $(diff "$scratch/old.sha" "$scratch/refused.sha")"
[ "$(entry DisplayVersion)" = "0.0.1-ancienne" ] ||
  fail "the refused upgrade changed the uninstall entry to $(entry DisplayVersion)"
echo "setup.exe /S over the running tool: status $status, the installation left whole"

wineserver -k >/dev/null 2>&1 || true
wineserver -w
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
xvfb=""
unset DISPLAY

# Once the tool has ended, the same command upgrades.
timeout 300 wine "$setup" /S </dev/null || fail "setup.exe /S after the tool ended failed (status $?)"
wineserver -w
[ "$(entry DisplayVersion)" = "$version" ] || fail "the upgrade left the entry at $(entry DisplayVersion)"
cmp -s "$installed/Tovique.png" "$root/resources/Tovique.png" || fail "the upgrade left the old icon"
echo "setup.exe /S once the tool ended: upgraded to $version"
[ ! -e "$app_data/Orvelin/Fiparam.json" ] || fail "the first-use window saved settings unasked"
(cd "$user_root" && find . | sort) >"$scratch/ran.txt"
comm -13 "$scratch/installed.txt" "$scratch/ran.txt" >"$scratch/made-by-running.txt"

# The user's settings, which the uninstaller must leave.
printf '{"PathExe": "C:\\\\Arduino\\\\arduino.exe"}' >"$app_data/Orvelin/Fiparam.json"
timeout 300 wine "$installed/desinstaller.exe" /S </dev/null || fail "the uninstaller failed (status $?)"
# It runs from a copy of itself in the temporary folder, which ends after the caller.
wineserver -w

[ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
[ ! -e "$start_menu/Orvelin.lnk" ] || fail "the Start-menu shortcut is left"
[ -f "$app_data/Orvelin/Fiparam.json" ] || fail "the user's Fiparam.json was removed"
if wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1; then
  fail "the uninstall entry is left"
fi
if wine reg query 'HKCU\Software\Orvelin' </dev/null >/dev/null 2>&1; then
  fail "HKCU\\Software\\Orvelin is left"
fi
# Nothing else is new in the user's folders but the settings file and its folder (and
# what Wine itself made while the tool ran, or keeps in the temporary folder).
# %LOCALAPPDATA%\Programs is Windows' own folder for programs installed per user (a new
# Wine prefix lacks it until an installer makes it): it stays.
(cd "$user_root" && find . | sort) >"$scratch/after.txt"
new="$(comm -13 "$scratch/before.txt" "$scratch/after.txt" |
  comm -23 - "$scratch/made-by-running.txt" |
  grep -v -e '^\./AppData/Local/Temp' -e '^\./Temp' -e '^\./AppData/Local/Programs$' || true)"
expected="$(printf '%s\n' ./AppData/Roaming/Orvelin ./AppData/Roaming/Orvelin/Fiparam.json)"
if [ "$new" != "$expected" ]; then
  printf 'New in the user folders after the uninstallation:\n%s\n' "$new" >&2
  fail "the uninstaller left more than the user's settings"
fi
echo "Uninstalled silently: only the user's Fiparam.json is left"
echo "Installer round trip: $(($(date +%s) - started)) s"
