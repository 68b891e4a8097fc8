#!/usr/bin/env bash
# Builds the Debian package from a Release build of the tool alone (tools/deb.sh), has
# lintian check it (no error, no warning), installs it on this machine, checks what it
# put where (the copyright file, the changelog and the manual page among them), asks the
# installed tool for --help, --version and an unknown option without a display, starts
# it offscreen, checks that it finds its icons and Qt's French translation, and removes
# the package again, leaving the machine as it was found.
#
#   bash tests/package/check_deb.sh PROBE
#
# PROBE is orvelin_resource_probe from a build with tests (<build>/bin): it runs the
# tool's resource lookup for an executable in /usr/bin. Needs root (skipped without it,
# outside CI), apt-get, dpkg-dev (dpkg-shlibdeps), lintian, man-db and strace (without
# a working strace the installed tool's own icon lookup is not observed);
# desktop-file-validate and appstreamcli (package appstream, needed in CI) are used when
# present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
started=$SECONDS
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "check_deb: FAILED: $*" >&2
  exit 1
}
step() { echo "check_deb: [$((SECONDS - started)) s] $*"; }

[ $# -eq 1 ] || fail "usage: $0 PROBE"
probe="$1"
[ -x "$probe" ] || fail "no resource probe at $probe"
if [ "$(id -u)" -ne 0 ]; then
  # CI runs as root; elsewhere a developer without root cannot install the package.
  [ "${CI:-}" != true ] || fail "must run as root (it installs and removes the package)"
  echo "check_deb: SKIPPED: installing the package needs root"
  exit 0
fi

# One check at a time on a machine: two of them would install and remove the same package.
exec 9>/tmp/orvelin-package-check.lock
flock -w 900 9 || fail "another package check holds /tmp/orvelin-package-check.lock"

is_installed() {
  dpkg-query -W -f='${Status}' orvelin 2>/dev/null | grep -q "install ok installed"
}
if is_installed; then
  fail "orvelin is already installed here; remove it first (apt-get remove orvelin)"
fi

tmp="$(mktemp -d /tmp/orvelin-package.XXXXXX)"
spawned="" # what this script started: the tool, or strace running it
tool_pid=""
installed_here=0

# The tool run by strace: a child of strace whose executable is the installed tool.
# strace also starts short-lived children of its own to probe ptrace.
find_tool() {
  local child
  for child in $(cat "/proc/$spawned/task/$spawned/children" 2>/dev/null); do
    if [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = /usr/bin/orvelin ]; then
      tool_pid=$child
    fi
  done
}

# Stops the tool (strace ends with it) and waits for what was started.
stop_tool() {
  [ -n "$spawned" ] || return 0
  [ -n "$tool_pid" ] || find_tool
  if [ -n "$tool_pid" ]; then
    kill "$tool_pid" 2>/dev/null || true
  fi
  for _ in $(seq 1 50); do
    kill -0 "$spawned" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$spawned" 2>/dev/null; then
    [ -z "$tool_pid" ] || kill -KILL "$tool_pid" 2>/dev/null || true
    kill -KILL "$spawned" 2>/dev/null || true
  fi
  wait "$spawned" 2>/dev/null || true
  spawned=""
  tool_pid=""
}

cleanup() {
  local rc=$?
  stop_tool
  if [ "$installed_here" -eq 1 ] && is_installed; then
    apt-get remove -y -qq -o DPkg::Lock::Timeout=300 orvelin >/dev/null || rc=1
  fi
  rm -rf "$tmp"
  exit "$rc"
}
trap cleanup EXIT

apt_quiet=(-y -qq -o DPkg::Lock::Timeout=300)

# 1. The package, from a Release build of the tool alone.
build="$here/build/package"
step "building the package in $build"
ORVELIN_DEB_BUILD="$build" bash "$here/tools/deb.sh" "$tmp/out" >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; fail "tools/deb.sh failed"; }
deb="$(tail -n 1 "$tmp/build.log")"
[ -f "$deb" ] || { cat "$tmp/build.log"; fail "tools/deb.sh made no package"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "orvelin" ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = "devel" ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
# dpkg-shlibdeps read the executable: Qt Widgets and the C++ library are named.
depends="$(field Depends)"
# Qt's French translation, which the tool loads at start, is named by hand.
for lib in libqt6widgets6 libqt6core6 libstdc++6 libc6 qt6-translations-l10n; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# What a distribution's packager checks first: lintian, with no error and no warning
# (informational notes are shown, not counted).
step "lintian $(basename "$deb")"
lintian --fail-on none --display-info "$deb" >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log"; fail "lintian could not check the package"; }
grep -vxF 'running with root privileges is not recommended!' "$tmp/lintian.log" || true
lintian_errors="$(grep -c '^E: ' "$tmp/lintian.log" || true)"
lintian_warnings="$(grep -c '^W: ' "$tmp/lintian.log" || true)"
echo "check_deb: lintian: $lintian_errors errors, $lintian_warnings warnings"
if [ "$lintian_errors" -ne 0 ] || [ "$lintian_warnings" -ne 0 ]; then
  fail "lintian: $lintian_errors errors, $lintian_warnings warnings"
fi
# The documents a Debian package carries, where lintian and users look for them.
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$tmp/members"
for member in ./usr/share/doc/orvelin/copyright ./usr/share/doc/orvelin/changelog.gz \
  ./usr/share/man/man1/orvelin.1.gz; do
  grep -qxF "$member" "$tmp/members" || fail "the package lacks $member"
done
[[ "$(field Maintainer)" != *.invalid* ]] || fail "maintainer address: $(field Maintainer)"

# 2. Install it. apt reads the file as its own unprivileged user: give it a copy it can read.
mkdir -m 0755 "$tmp/deb"
cp "$deb" "$tmp/deb/"
chmod 0644 "$tmp/deb/$(basename "$deb")"
step "installing $(basename "$deb")"
installed_here=1
apt-get install "${apt_quiet[@]}" --no-install-recommends "$tmp/deb/$(basename "$deb")" \
  >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get install failed"; }
is_installed || fail "dpkg does not list orvelin as installed"

# 3. The installed files.
[ -x /usr/bin/orvelin ] || fail "/usr/bin/orvelin missing or not executable"
same_as_source() { # installed file, file in resources/
  [ -f "$1" ] || fail "$1 missing"
  cmp -s "$1" "$here/resources/$2" || fail "$1 differs from resources/$2"
}
same_as_source /usr/share/orvelin/Tovique.png Tovique.png
same_as_source /usr/share/orvelin/Tovique.ico Tovique.ico
same_as_source /usr/share/applications/orvelin.desktop orvelin.desktop
same_as_source /usr/share/icons/hicolor/256x256/apps/orvelin.png Tovique.png
same_as_source /usr/share/icons/hicolor/scalable/apps/orvelin.svg Tovique.svg
# The PNG header holds the width and height (big-endian) at bytes 16..23.
size="$(od -An -tu1 -j16 -N8 /usr/share/icons/hicolor/256x256/apps/orvelin.png | tr -s ' ')"
[ "$size" = " 0 0 1 0 0 0 1 0" ] || fail "the hicolor 256x256 icon is not 256 x 256 ($size)"
# The user's guide and its pictures, where "Aide" -> "Guide d'utilisation" finds them.
cmp -s /usr/share/doc/orvelin/guide.md "$here/docs/guide.md" ||
  fail "/usr/share/doc/orvelin/guide.md missing or not docs/guide.md"
for image in "$here"/docs/images/*.png; do
  cmp -s "/usr/share/doc/orvelin/images/${image##*/}" "$image" ||
    fail "/usr/share/doc/orvelin/images/${image##*/} missing or not docs/images/${image##*/}"
done
desktop=/usr/share/applications/orvelin.desktop
for line in "Name=Orvelin" "Exec=orvelin" "Icon=orvelin" "Type=Application" "Terminal=false"; do
  grep -qxF "$line" "$desktop" || fail "$desktop lacks '$line'"
done
grep -q '^Comment=.*Arduino' "$desktop" || fail "$desktop lacks its Comment"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
else
  step "desktop-file-validate not installed: desktop entry checked by its keys only"
fi
metainfo=/usr/share/metainfo/fr.orvelin.orvelin.metainfo.xml
same_as_source "$metainfo" fr.orvelin.orvelin.metainfo.xml
grep -qF '<launchable type="desktop-id">orvelin.desktop</launchable>' "$metainfo" ||
  fail "$metainfo does not name the installed desktop entry"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 ||
    { cat "$tmp/appstream.log"; fail "appstreamcli rejects $metainfo"; }
else
  [ "${CI:-}" != true ] || fail "appstreamcli (package appstream) is needed in CI"
  step "appstreamcli not installed: the metainfo is checked by its place only"
fi
[ -f /usr/share/qt6/translations/qtbase_fr.qm ] ||
  fail "Qt's French translation is not installed with the package"

# The copyright file: machine-readable, naming the project's own files and icons and
# the libraries built in or linked, with their licences.
copyright=/usr/share/doc/orvelin/copyright
head -n 1 "$copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$copyright is not in the machine-readable format"
for line in 'Files: *' 'Files: resources/Tovique.png' 'License: Expat' 'License: LGPL-3' \
  'License: GPL-2' 'License: GPL-3'; do
  grep -qxF "$line" "$copyright" || fail "$copyright lacks '$line'"
done
for name in 'Qt 6' libyaml nlohmann-json; do
  grep -qF "$name" "$copyright" || fail "$copyright does not name $name"
done
# The changelog: Debian's form, one entry per version of CHANGELOG.md, the newest being
# the package's own.
zcat /usr/share/doc/orvelin/changelog.gz >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$(field Version)" ] ||
  fail "the changelog's newest entry is not version $(field Version)"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Maintainer)" = "$(field Maintainer)" ] ||
  fail "the changelog is not signed by the package's maintainer"
entries="$(dpkg-parsechangelog -l "$tmp/changelog" --all -S Version | wc -l)"
sections="$(grep -c '^## [0-9]' "$here/CHANGELOG.md")"
[ "$entries" -eq "$sections" ] ||
  fail "the changelog has $entries entries, CHANGELOG.md $sections versions"

# 4. The command line answers without a display, before any window.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp")
run_cli() { # expected status, arguments...
  local expected="$1" status=0
  shift
  "${no_display[@]}" /usr/bin/orvelin "$@" </dev/null >"$tmp/cli.out" 2>"$tmp/cli.err" || status=$?
  [ "$status" -eq "$expected" ] || {
    cat "$tmp/cli.out" "$tmp/cli.err" >&2
    fail "orvelin $* ended with $status, not $expected"
  }
}
run_cli 0 --help
head -n 1 "$tmp/cli.out" | grep -qxF "Utilisation : orvelin [OPTION]" ||
  fail "orvelin --help does not begin with its usage line: $(head -n 1 "$tmp/cli.out")"
grep -qF -- "--version" "$tmp/cli.out" || fail "orvelin --help does not name --version"
[ ! -s "$tmp/cli.err" ] || fail "orvelin --help wrote to the error output: $(cat "$tmp/cli.err")"
# The manual page is where man looks, and says what --help says: every option with
# its text, rendered on one long line each so that no word is broken.
[ "$(env -u LANGUAGE LC_ALL=C.UTF-8 man -w orvelin)" = /usr/share/man/man1/orvelin.1.gz ] ||
  fail "man does not find orvelin(1) at /usr/share/man/man1/orvelin.1.gz"
env -u LANGUAGE LC_ALL=C.UTF-8 MANWIDTH=1000 man -l /usr/share/man/man1/orvelin.1.gz \
  2>"$tmp/man.err" | sed -e 's/  */ /g' >"$tmp/man.txt"
[ ! -s "$tmp/man.err" ] || fail "man reports: $(cat "$tmp/man.err")"
grep -q '^ *orvelin - ' "$tmp/man.txt" || fail "the manual page has no name line"
options=0
while IFS= read -r line; do
  [[ "$line" =~ ^\ +(-[^\ ].*[^\ ])\ \ +([^\ ].*)$ ]] || continue
  options=$((options + 1))
  grep -qF " ${BASH_REMATCH[1]}" "$tmp/man.txt" ||
    fail "the manual page lacks the option '${BASH_REMATCH[1]}'"
  grep -qF " ${BASH_REMATCH[2]}" "$tmp/man.txt" ||
    fail "the manual page lacks '${BASH_REMATCH[2]}'"
done <"$tmp/cli.out"
[ "$options" -ge 2 ] || fail "no options found in orvelin --help"
run_cli 0 --version
[ "$(cat "$tmp/cli.out")" = "Orvelin $(field Version)" ] ||
  fail "orvelin --version says '$(cat "$tmp/cli.out")', not 'Orvelin $(field Version)'"
run_cli 2 --inconnue
[ ! -s "$tmp/cli.out" ] || fail "orvelin --inconnue wrote to the standard output"
grep -qF "option inconnue « --inconnue »" "$tmp/cli.err" ||
  fail "orvelin --inconnue said: $(cat "$tmp/cli.err")"
step "the installed tool answers --help, --version and an unknown option without a display"

# 5. The resource lookup for an executable in /usr/bin lands on the installed icons.
probed="$("$probe" /usr/bin)"
[ "$probed" = $'resourceFolder=/usr/share/orvelin\niconPath=/usr/share/orvelin/Tovique.ico\nguideFile=/usr/share/doc/orvelin/guide.md' ] ||
  fail "resource lookup for /usr/bin gave: $probed"

# 6. The installed tool starts offscreen in an empty folder, says where it is, stays up,
#    and at start looks for its icons in /usr/share/orvelin and finds both, and for Qt's
#    French translation.
work="$tmp/work"
mkdir -p "$work" "$tmp/home"
mkdir -m 0700 "$tmp/xdg"
work_real="$(cd "$work" && pwd -P)"
tool_env=(env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/xdg" QT_QPA_PLATFORM=offscreen)
traced=0
if strace -qq -e trace=none -o /dev/null true 2>/dev/null; then
  traced=1
fi
step "starting /usr/bin/orvelin offscreen in $work_real"
if [ "$traced" -eq 1 ]; then
  # Only the main thread is traced: it is the one that looks for the icons, before any
  # window. strace blocks SIGTERM while it writes to a file: the tool itself is stopped.
  (cd "$work" && exec "${tool_env[@]}" strace -qq -e 'trace=%%stat' -e signal=none \
    -o "$tmp/stat.log" /usr/bin/orvelin) </dev/null >"$tmp/out.log" 2>"$tmp/err.log" &
  spawned=$!
  for _ in $(seq 1 100); do
    find_tool
    [ -z "$tool_pid" ] && kill -0 "$spawned" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$tool_pid" ] || {
    cat "$tmp/out.log" "$tmp/err.log" >&2
    fail "the installed tool did not start (strace pid $spawned)"
  }
else
  (cd "$work" && exec "${tool_env[@]}" /usr/bin/orvelin) \
    </dev/null >"$tmp/out.log" 2>"$tmp/err.log" &
  spawned=$!
  tool_pid=$spawned
fi
for _ in $(seq 1 200); do
  if [ -s "$tmp/out.log" ] || ! kill -0 "$tool_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
sleep 1
if ! kill -0 "$tool_pid" 2>/dev/null; then
  cat "$tmp/out.log" "$tmp/err.log" >&2
  fail "the installed tool did not stay up"
fi
first_line="$(head -n 1 "$tmp/out.log")"
[ "$first_line" = "LocActu = $work_real" ] || {
  cat "$tmp/out.log" "$tmp/err.log" >&2
  fail "first trace line is '$first_line', not 'LocActu = $work_real'"
}
stop_tool
if [ "$traced" -eq 1 ]; then
  for icon in Tovique.png Tovique.ico; do
    grep -qE "\"/usr/share/orvelin/$icon\", .*S_IFREG.*\) = 0$" "$tmp/stat.log" ||
      fail "the installed tool did not find /usr/share/orvelin/$icon at start"
  done
  grep -qE '"/usr/share/qt6/translations/qtbase_fr.qm", .*S_IFREG.*\) = 0$' "$tmp/stat.log" ||
    fail "the installed tool did not find Qt's French translation at start"
  step "the installed tool found /usr/share/orvelin/Tovique.png and Tovique.ico at start," \
    "and Qt's French translation"
else
  step "strace cannot trace here: the installed tool's own icon lookup is not observed" \
    "(the resource lookup was checked with the probe)"
fi

# 7. Remove it again and see it gone.
step "removing the package"
apt-get remove "${apt_quiet[@]}" orvelin >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; fail "apt-get remove failed"; }
installed_here=0
! is_installed || fail "orvelin still installed after apt-get remove"
for f in /usr/bin/orvelin /usr/share/orvelin /usr/share/applications/orvelin.desktop \
  /usr/share/icons/hicolor/256x256/apps/orvelin.png "$metainfo" /usr/share/doc/orvelin \
  /usr/share/man/man1/orvelin.1.gz; do
  [ ! -e "$f" ] || fail "$f left behind by apt-get remove"
done

step "package check passed in $((SECONDS - started)) s"
