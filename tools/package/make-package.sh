#!/usr/bin/env bash
# Makes a driver package: the package program, then "ZK", the main archive's length L and the
# payload end E (the file offset at which the runtime archive ends; both unsigned 64-bit,
# little-endian), the main archive with the driver files and the runtime archive with ZKCore.dll
# and its wizard files.
#
#   make-package.sh OUTPUT PROGRAM DRIVERS RUNTIME
#
# DRIVERS is a folder of driver files, archived whole; RUNTIME a folder with the runtime's files,
# of which those a package carries are archived. The archives are made with 7-Zip (7zz); either may
# instead be a ready 7z archive, taken as it is. The program must end where its image's last
# section ends (linked stripped): the package finds its payload there.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 OUTPUT PROGRAM DRIVERS RUNTIME" >&2
  exit 2
fi
output=$1 program=$2 drivers=$3 runtime=$4
runtime_files=(ZKCore.dll zkheader.png zkwaterm.png zkwelcEnglish.md zkdlg.dat zklng.dat zkfprop.dat)

fail() { echo "make-package: $*" >&2; exit 1; }

# An unsigned little-endian number of the program file: offset, size in bytes.
number_at() { od -An -t "u$2" -j "$1" -N "$2" "$program" | tr -d ' '; }

# The end of the section with the greatest raw-data offset, as the package computes it.
image_end() {
  local pe sections optional table i section offset size greatest=-1 end=0
  [ "$(head -c 2 "$program")" = MZ ] || fail "$program is no Windows program"
  pe=$(number_at 60 4)
  sections=$(number_at $((pe + 6)) 2)
  optional=$(number_at $((pe + 20)) 2)
  table=$((pe + 24 + optional))
  for ((i = 0; i < sections; i++)); do
    section=$((table + 40 * i))
    size=$(number_at $((section + 16)) 4)
    offset=$(number_at $((section + 20)) 4)
    if ((offset > greatest)); then greatest=$offset end=$((offset + size)); fi
  done
  echo "$end"
}

# Eight bytes, little-endian.
le64() {
  local i
  for ((i = 0; i < 8; i++)); do printf "\\$(printf '%03o' $((($1 >> (8 * i)) & 255)))"; done
}

[ -f "$program" ] || fail "no program $program"
[ -e "$drivers" ] || fail "no driver files $drivers"
if [ -d "$runtime" ]; then
  for f in "${runtime_files[@]}"; do [ -f "$runtime/$f" ] || fail "the runtime folder $runtime lacks $f"; done
else
  [ -f "$runtime" ] || fail "no runtime $runtime"
fi
program_size=$(stat -c %s "$program")
[ "$(image_end)" -eq "$program_size" ] || fail "$program has data behind its last section: link it stripped"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder's files (all of them, or those named) as a 7z archive; a ready archive as it is.
archive() {  # source, archive, [names...]
  local source=$1 target=$2
  shift 2
  if [ -d "$source" ]; then
    (cd "$source" && 7zz a -t7z -bso0 -bsp0 "$target" "${@:-*}")
  else
    cp "$source" "$target"
  fi
}
archive "$drivers" "$work/main.7z"
archive "$runtime" "$work/runtime.7z" "${runtime_files[@]}"
main_size=$(stat -c %s "$work/main.7z")
runtime_size=$(stat -c %s "$work/runtime.7z")
payload_end=$((program_size + 18 + main_size + runtime_size))

{
  cat "$program"
  printf 'ZK'
  le64 "$main_size"
  le64 "$payload_end"
  cat "$work/main.7z" "$work/runtime.7z"
} >"$work/package"
chmod +x "$work/package"
mv "$work/package" "$output"
