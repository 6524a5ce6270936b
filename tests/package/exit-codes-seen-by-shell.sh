#!/usr/bin/env bash
# A Linux shell sees the exit codes -1, -2 and -3 of packages that cannot start as 255, 254 and
# 253. Each package shows its fatal message first, which PressBox answers.
#
#   exit-codes-seen-by-shell.sh GUI_RUN PRESS_BOX SAMPLE_PACKAGE PROGRAM TEST_DATA WORK_FOLDER
set -uo pipefail
gui_run=$1 press_box=$2 sample=$3 program=$4 data=$5 work=$6
packer=$(cd "$(dirname "$0")/../../tools/package" && pwd)/make-package.sh
rm -rf "$work"
mkdir -p "$work"
failed=0

# Runs the package, or the given command that runs it, with its message answered.
expect_exit_code() {  # expected code, package, command...
  local expected=$1 package=$2 name seen
  shift 2
  name=$(basename "$package")
  "$gui_run" "$press_box" "$name" 1 >"$work/$name.box" 2>&1 &
  local presser=$!
  "$gui_run" "$@" >/dev/null 2>&1
  seen=$?
  wait "$presser"
  echo "$name: the shell sees $seen (expected $expected); $(tr -d '\r' <"$work/$name.box" | tr '\n' ' ')"
  [ "$seen" -eq "$expected" ] || failed=1
}

# -3: the header's main archive length is 0.
cp "$sample" "$work/zero-length.exe"
printf '\0\0\0\0\0\0\0\0' | dd of="$work/zero-length.exe" bs=1 seek=$(($(stat -c %s "$program") + 2)) conv=notrunc status=none
expect_exit_code 253 "$work/zero-length.exe" "$work/zero-length.exe"

# -2: the runtime archive holds one name twice.
"$packer" "$work/duplicate-runtime.exe" "$program" "$data/main.7z" "$data/runtime-duplicate.7z"
expect_exit_code 254 "$work/duplicate-runtime.exe" "$work/duplicate-runtime.exe"

# -1: the temporary path names no folder.
cp "$sample" "$work/no-temp-folder.exe"
expect_exit_code 255 "$work/no-temp-folder.exe" cmd /c "set TMP=C:\\no such folder&& set TEMP=C:\\no such folder&& start /wait \"\" \"Z:$work/no-temp-folder.exe\""

exit $failed
