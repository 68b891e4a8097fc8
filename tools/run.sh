#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it in the current folder
# (the folder where its parameter file "Fiparam.json" lives).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deps.sh
source "$here/tools/deps.sh"
orvelin_install "${ORVELIN_BUILD_PACKAGES[@]}"

build="$here/build/release"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVELIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
exec "$build/bin/orvelin"
