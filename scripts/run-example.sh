#!/usr/bin/env bash
# Installs what the build needs, builds the suite (without sanitizers) and
# runs the example: the bundled PLC simulator on a pseudo-terminal as COM1,
# a data register written and read back through the communication layer.
#   BUILD_DIR=...  build folder (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
jobs=$(nproc 2>/dev/null || echo 2)
bash "$top/scripts/install-deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DPLCSUITE_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target register_example
exec "$build/bin/register_example"
