#!/usr/bin/env bash
# Rebuilds every picture listed in resources/resource_list.txt into resources/icons, images and schemes.
# The pictures are kept in the source tree, so the normal build never runs this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
resources=$(dirname "$here")
build=${ICONGEN_BUILD_DIR:-/tmp/quellon-icongen-build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/quellon_icongen" "$resources/resource_list.txt" "$resources"
