#!/usr/bin/env bash
# The main job: the spooler stand-in drives the real Stelbrin.dll against the simulated printer and a
# network printer. Arguments go to the program (--tcp HOST:PORT uses a real network printer).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" >/dev/null
cd "$top/build/bin"
exec "$top/build/wine-run" ./stelbrin-spooler.exe "$@"
