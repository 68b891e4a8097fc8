# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine: a throw-away Wine prefix
# in a new scratch folder ($scratch), with no display, no debug channels, and no offer to
# install Mono or Gecko (they are not needed and would want a window). The scratch folder
# and the prefix's Wine server go when the script exits; a script that has more to clean
# up sets its own EXIT trap and calls wine_prefix_cleanup from it.
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine_prefix_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap wine_prefix_cleanup EXIT

# Prepares the prefix; on failure shows Wine's output and exits. Wine 8's first boot of a
# prefix now and then fails on a loaded machine (a helper it starts reports "ShellExecuteEx
# failed" and wineboot returns non-zero) although nothing is wrong with the programs under
# test, so a failed boot is tried again on a new, empty prefix before giving up.
wine_prefix_boot() {
  local attempt rc
  for attempt in 1 2 3; do
    rc=0
    timeout 300 wine wineboot --init </dev/null >"$scratch/boot.log" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ]; then
      return 0
    fi
    echo "Wine could not prepare its prefix (attempt $attempt, exit code $rc):" >&2
    cat "$scratch/boot.log" >&2
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  done
  exit 1
}
