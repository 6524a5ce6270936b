#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/, and the 32-bit driver
# package into build-i686/ (first, so that the tests in build/ find it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
cmake -S "$top" -B "$top/build-i686" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$top/build-i686" -j "$(nproc)"
cmake -S "$top" -B "$top/build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$top/build" -j "$(nproc)"
