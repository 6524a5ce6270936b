#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh"
cd "$top/build"
# Most tests wait on simulated printers (read time-outs, failed-job time-outs) rather than compute,
# and none shares what another changes: twice as many at once as there are cores.
ctest --output-on-failure -j "$(( $(nproc) * 2 ))" "$@"
