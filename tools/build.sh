#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/.
#   tools/build.sh              everything, and first the 32-bit driver package into build-i686/
#                               (the package's tests in build/ check it)
#   tools/build.sh TARGET...    only those targets of build/ and what they need
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
# The toolchain file counts only when a build folder is first configured; later runs would warn
# that it went unused.
targets=()
if [ $# -eq 0 ]; then
  cmake -S "$top" -B "$top/build-i686" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" >/dev/null
  cmake --build "$top/build-i686" -j "$(nproc)"
else
  targets=(--target "$@")
fi
cmake -S "$top" -B "$top/build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="$top/cmake/x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$top/build" -j "$(nproc)" "${targets[@]}"
