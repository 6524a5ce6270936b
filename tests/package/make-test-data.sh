#!/usr/bin/env bash
# The driver files and archives the package tests build their packages from.
#
#   make-test-data.sh OUTPUT_FOLDER INPUT_FOLDER INSTALLER RUNTIME_FOLDER
#
# OUTPUT_FOLDER/input: the input files with fixed modification times, an empty file, an empty
# folder, a larger file and the installer. Archives, each a 7z archive:
#   main.7z                  the input folder
#   main-stored.7z           the same, stored without compression (so a changed byte is a CRC error)
#   main-traversal.7z        the input folder and a file "..\evil.txt"
#   runtime.7z               the runtime files a package carries
#   runtime-duplicate.7z     the same, with a second entry "zklng.dat"
#   runtime-traversal.7z     the same, with a file "../evil.txt"
#   runtime-without-core.7z  the runtime files without ZKCore.dll
set -euo pipefail
out=$1 input=$2 installer=$3 runtime=$4
runtime_files=(ZKCore.dll zkheader.png zkwaterm.png zkwelcEnglish.md zkdlg.dat zklng.dat zkfprop.dat)

rm -rf "$out"
mkdir -p "$out"
cp -r "$input" "$out/input"
cp "$installer" "$out/input/"
mkdir -p "$out/input/empty folder"
: >"$out/input/drivers/empty.dat"
# Large enough that the progress bar moves while it is written.
seq 1 60000 | sed 's/^/line /' >"$out/input/drivers/x64/data.bin"
touch -d '2021-03-04 05:06:07' "$out/input/readme.txt"
touch -d '2019-11-12 13:14:15.5' "$out/input/drivers/x64/driver.inf"
touch -d '2020-01-02 03:04:05' "$out/input/drivers/x64/data.bin" "$out/input/skipped.txt" "$out/input/redirected.txt"

a() { 7zz a -t7z -bso0 -bsp0 "$@"; }
(cd "$out/input" && a ../main.7z '*' && a -m0=Copy ../main-stored.7z '*')
cp "$out/main.7z" "$out/main-traversal.7z"
echo "written outside the destination" | a "$out/main-traversal.7z" -si'..\evil.txt'

(cd "$runtime" && a "$out/runtime.7z" "${runtime_files[@]}")
(cd "$runtime" && a "$out/runtime-without-core.7z" "${runtime_files[@]:1}")
cp "$out/runtime.7z" "$out/runtime-duplicate.7z"
a "$out/runtime-duplicate.7z" -si'zklng.second' <"$runtime/zklng.dat"
7zz rn -bso0 -bsp0 "$out/runtime-duplicate.7z" zklng.second zklng.dat
cp "$out/runtime.7z" "$out/runtime-traversal.7z"
echo "written outside the temporary folder" | a "$out/runtime-traversal.7z" -si'../evil.txt'
touch "$out.made"
