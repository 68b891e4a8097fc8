#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, when missing.
# Sourced by run.sh, test.sh and windows.sh.
set -euo pipefail

ORVELIN_BUILD_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev libgl-dev libyaml-dev nlohmann-json3-dev
  fonts-liberation qt6-translations-l10n qt6-l10n-tools
)
ORVELIN_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 googletest wine wine64
  dpkg-dev strace desktop-file-utils appstream util-linux lintian man-db qt6-l10n-tools zip unzip
)
# The Windows build (tools/windows.sh): MinGW-w64, the host's Qt tools (lrelease among
# them, for the window's translations) and Debian's sources for Qt and libyaml, the
# installer maker, Wine to test it all.
ORVELIN_WINDOWS_PACKAGES=(
  cmake ninja-build qt6-base-dev nlohmann-json3-dev qt6-translations-l10n qt6-l10n-tools
  fonts-liberation
  g++-mingw-w64-x86-64 dpkg-dev xz-utils perl nsis zip wine wine64 xvfb
)
# What Qt for Windows is built with (tools/windows/build_qt.sh), part of the list above:
# tools/test.sh installs these first and starts that long build before installing the rest.
ORVELIN_QT_BUILD_PACKAGES=(
  cmake ninja-build qt6-base-dev g++-mingw-w64-x86-64 dpkg-dev xz-utils perl
)

orvelin_install() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  # The package lists are brought up to date once per run of the script that sourced
  # this file.
  if [ -z "${orvelin_apt_updated:-}" ]; then
    $sudo apt-get update -qq
    orvelin_apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
