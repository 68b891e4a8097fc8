#!/usr/bin/env bash
# Builds Qt's base module for 64-bit Windows from Debian's own qt6-base source package,
# cross-compiled with MinGW-w64, statically, with the host's Qt of the same version as
# its host tools (moc, rcc, uic). The result is kept in a cache folder outside the clone,
# keyed by Qt's version and the options below, so that it is built once per machine.
#   bash tools/windows/build_qt.sh            prints the installed prefix on its last line
# ORVELIN_CACHE names the cache folder (default /var/cache/orvelin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cache="${ORVELIN_CACHE:-/var/cache/orvelin}"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
apt_wait=(-o DPkg::Lock::Timeout=300)

# The host Qt decides the version: its moc, rcc and uic must match the Qt they serve.
version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
upstream="${version%%+*}"
upstream="${upstream%%-*}"

# Everything but Core, Gui, Widgets and Test is switched off, and inside them what the
# tool and its window tests never use: graphics views, calendars, the less common dialogs
# and widgets, undo stacks, PDF, ODF and Markdown writing, the XML stream classes and the
# other calendars (about 60 fewer files to compile). Widgets the tool starts using later
# must be switched back on here. The three feature switches after the first line of them
# work around Debian's tarball and patches: it has no wintab sources, the Direct2D 1.1
# paint engine does not build here, and a patch turns androiddeployqt on.
options=(
  -xplatform win32-g++ -release -static -static-runtime
  -nomake examples -nomake tests
  -no-dbus -no-opengl -no-icu -no-zstd -no-glib -no-fontconfig
  -qt-zlib -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-vulkan
  -no-feature-tabletevent -no-feature-direct2d1_1 -no-feature-androiddeployqt
)
unused=(
  graphicsview graphicseffect calendarwidget datetimeedit mdiarea dial lcdnumber
  fontcombobox fontdialog colordialog wizard columnview keysequenceedit toolbox
  splashscreen syntaxhighlighter undocommand undogroup undostack undoview
  datawidgetmapper errormessage progressdialog commandlinkbutton
  systemtrayicon pdf textodfwriter movie sessionmanager textmarkdownwriter
  hijricalendar islamiccivilcalendar jalalicalendar concatenatetablesproxymodel
  transposeproxymodel itemmodeltester xmlstream xmlstreamreader xmlstreamwriter
)
for feature in "${unused[@]}"; do
  options+=("-no-feature-$feature")
done
key="$(printf '%s\n' "$upstream" "${options[@]}" |
  sha256sum | cut -c1-12)"
prefix="$cache/qt-$upstream-mingw-static-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"
work="$(mktemp -d "$cache/qt-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Debian's source package, with Debian's patches applied by dpkg-source.
bash "$root/tools/windows/deb_src.sh" qt6-base
chmod 755 "$work"
(cd "$work" && apt-get "${apt_wait[@]}" -qq source "qt6-base=$version" >"$work/source.log" 2>&1) || {
  cat "$work/source.log" >&2
  exit 1
}
src=("$work"/qt6-base-*/)
if [ ${#src[@]} -ne 1 ] || [ ! -x "${src[0]}/configure" ]; then
  echo "Qt sources: unexpected layout after apt-get source:" >&2
  ls -la "$work" >&2
  exit 1
fi

rm -rf "$prefix"
mkdir -p "$work/build"
cd "$work/build"
"${src[0]}/configure" -prefix "$prefix" "${options[@]}" \
  -qt-host-path /usr -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/configure.log" 2>&1 || {
  tail -60 "$work/configure.log" >&2
  exit 1
}
cmake --build . --parallel "$(nproc)" >"$work/build.log" 2>&1 || {
  grep -B5 -A20 -m3 'FAILED' "$work/build.log" >&2 || tail -60 "$work/build.log" >&2
  exit 1
}
cmake --install . >/dev/null
touch "$prefix/.complete"
echo "Qt $upstream for Windows built in $(( ($(date +%s) - started) / 60 )) min" >&2
echo "$prefix"
