#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/.
#   tools/build.sh              everything, and first the 32-bit driver package into build-i686/
#                               (the package's tests in build/ check it)
#   tools/build.sh TARGET...    only those targets of build/ and what they need
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/phase.sh"
"$top/tools/setup.sh"

# configure_and_build FOLDER TOOLCHAIN WHAT [TARGET...]
configure_and_build() {
  local folder=$1 toolchain=$2 what=$3
  shift 3
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  phase "Configuring $folder/ ($what)"
  # The toolchain file counts only when a build folder is first configured; later runs would warn
  # that it went unused.
  quietly cmake -S "$top" -B "$top/$folder" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$toolchain"
  phase "Building $folder/ (${*:-everything})"
  cmake --build "$top/$folder" -j "$(nproc)" "${targets[@]}" 2>&1 | build_progress
}

if [ $# -eq 0 ]; then
  configure_and_build build-i686 i686-w64-mingw32.cmake "the 32-bit driver package"
fi
configure_and_build build x86_64-w64-mingw32.cmake "64-bit" "$@"
