#!/usr/bin/env bash
# The main job's second step: a driver package made from the sample driver folder and run silently
# under Wine, as an installation script would run it. Shows what the package carries, where the
# driver files went and how the installer was started.
#
#   run-sample.sh BUILD_FOLDER
#
# The package is the x86_64 build of the program with x86_64 stand-ins of the runtime library and
# the installer: the 32-bit build (build-i686/) cannot run on this machine.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work="$build/package/main-job"
package="$work/SentravoSample.exe"
destination='C:\Tarvosk Printer Drivers\CAB.10.6.12.28210'
prefix_destination="$build/wineprefix/drive_c/Tarvosk Printer Drivers/CAB.10.6.12.28210"

windows_path() { echo "Z:$1" | tr / '\\'; }
number_at() { od -An -t u8 -j "$2" -N 8 "$1" | tr -d ' '; }

rm -rf "$work" "$prefix_destination"
mkdir -p "$work"
"$here/make-package.sh" "$package" "$build/bin/Sentravo.exe" "$build/package/sample" "$build/package/runtime"
program_size=$(stat -c %s "$build/bin/Sentravo.exe")
package_size=$(stat -c %s "$package")
main_size=$(number_at "$package" $((program_size + 2)))
echo "Driver package $package"
echo "  $package_size bytes: program $program_size, header 18, main archive $main_size," \
     "runtime archive $((package_size - program_size - 18 - main_size))"
echo "  made from $here/sample and the installer stand-in"

# The stand-in runtime is told to run silently, as the real one is by its caller.
printf 'lock SILENT=1\r\nlog %s\r\n' "$(windows_path "$work/runtime.log")" >"$work/script.txt"
export ZKCORE_SCRIPT HOVENOR_RECORD
ZKCORE_SCRIPT=$(windows_path "$work/script.txt")
HOVENOR_RECORD=$(windows_path "$work/installer.txt")
set +e
(cd "$work" && timeout 300 "$build/wine-run" "$package")
code=$?
set -e
echo "Silent run: exit code $code"

echo "Extracted into $destination:"
if [ -d "$prefix_destination" ]; then
  (cd "$prefix_destination" && find . -type f -printf '  %P (%s bytes, %TY-%Tm-%Td %TH:%TM)\n' | sort | tr / '\\')
else
  echo "  nothing"
fi
for _ in $(seq 1 100); do [ -f "$work/installer.txt" ] && break; sleep 0.1; done
if [ -f "$work/installer.txt" ]; then
  echo "Installer started:"
  sed 's/^/  /' "$work/installer.txt" | tr -d '\r'
else
  echo "Installer: not started"
fi
left=$(find "$build/wineprefix/drive_c/users" -maxdepth 3 -path '*/Temp/zk*' | wc -l)
echo "Temporary folders left: $left"
[ "$code" -eq 0 ] && [ "$left" -eq 0 ] && [ -f "$work/installer.txt" ]
