#!/usr/bin/env bash
# Makes Debian's source package PACKAGE reachable by 'apt-get source': on a machine
# without a source entry for its own release, one is added
# (/etc/apt/sources.list.d/orvelin-src.sources) and the package lists are updated, as root
# or through sudo.
#   bash tools/windows/deb_src.sh PACKAGE
set -euo pipefail
package="$1"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
# Another engineer's apt may hold the lock for a while on a shared machine.
apt_wait=(-o DPkg::Lock::Timeout=300)

# shellcheck source=/dev/null
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
if [ -z "$codename" ]; then
  echo "Debian sources: no VERSION_CODENAME in /etc/os-release" >&2
  exit 1
fi
# The index targets apt knows from its sources; "$(FIELD)" is apt's format syntax, so the
# format strings stay in single quotes.
targets() { apt-get indextargets --no-release-info --format "$1"; }

# A source entry for the release's main component, from the same archive as the
# machine's own packages.
# shellcheck disable=SC2016
if ! targets '$(TARGET_OF) $(RELEASE) $(COMPONENT)' | grep -qx "deb-src $codename main"; then
  uri="$(targets '$(TARGET_OF) $(RELEASE) $(COMPONENT) $(REPO_URI)' |
    awk -v s="$codename" '$1 == "deb" && $2 == s && $3 == "main" { print $4; exit }')"
  entry="Types: deb-src
URIs: ${uri:-http://deb.debian.org/debian/}
Suites: $codename
Components: main"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  if [ -f "$keyring" ]; then
    entry="$entry
Signed-By: $keyring"
  fi
  echo "$entry" | $sudo tee /etc/apt/sources.list.d/orvelin-src.sources >/dev/null
fi
if ! apt-cache showsrc "$package" 2>/dev/null | grep -q "^Package: $package\$"; then
  log="$(mktemp)"
  if ! $sudo apt-get "${apt_wait[@]}" update >"$log" 2>&1; then
    echo "Debian sources: apt-get update failed:" >&2
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
fi
