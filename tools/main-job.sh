#!/usr/bin/env bash
# The main job, in two steps. First the spooler stand-in drives the real Stelbrin.dll against the
# simulated printer and a network printer (arguments go to it: --tcp HOST:PORT uses a real network
# printer). Then a driver package is made from the sample driver folder and run silently.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/phase.sh"
# Only what the two steps run: the DLL, the stand-ins of the spooler and winspool.drv with the
# simulated printers, and the sample package with the stand-ins it carries.
"$top/tools/build.sh" Stelbrin WinspoolStandIn stelbrin-spooler SentravoSample
phase "Starting Wine (its first start makes the build's prefix)"
"$top/build/wine-run"
echo
cd "$top/build/bin"
"$top/build/wine-run" ./stelbrin-spooler.exe "$@"
echo
"$top/tools/package/run-sample.sh" "$top/build"
