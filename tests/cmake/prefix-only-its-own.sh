#!/usr/bin/env bash
# wine-run sets up, stops and runs programs only in a prefix of its own: inside the build folder, or
# elsewhere one it marked as its own or an absent folder. A folder of someone else's that the
# caller's WINEPREFIX names is left as it is. A wineboot that ignores the end of its time is
# killed, and that try fails. Stand-ins of wine, wineserver and wineboot note their calls; no Wine
# runs. Each case has folders of its own, in a temporary folder or, for the build's, under BUILD.
#
#   prefix-only-its-own.sh WINE_RUN BUILD
set -uo pipefail
wine_run=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/prefix-only-its-own.XXXXXX") || exit 1
inside=$(mktemp -d "$2/prefix-only-its-own.XXXXXX") || { rm -rf "$work"; exit 1; }
trap 'rm -rf "$work" "$inside"' EXIT
failed=0

# The stand-ins note each call as the prefix, a tab, the program and its arguments, and for wineboot
# what the prefix holds when it starts. wineboot makes a registry and succeeds; on its first call
# for a prefix with an empty .hang file beside it, it writes its process id there, ignores SIGTERM
# and runs on.
mkdir "$work/bin"
cat >"$work/bin/stand-in" <<'END'
#!/bin/sh
name=${0##*/}
held=
[ "$name" = wineboot ] && held=" [$(ls -A "$WINEPREFIX" | paste -sd' ' -)]"
printf '%s\t%s\n' "$WINEPREFIX" "$name $*$held" >>"$STAND_IN_CALLS"
if [ "$name" = wineboot ]; then
  if [ -f "$WINEPREFIX.hang" ] && [ ! -s "$WINEPREFIX.hang" ]; then
    echo $$ >"$WINEPREFIX.hang"
    trap '' TERM
    while :; do sleep 0.2; done
  fi
  echo WINE REGISTRY Version 2 >"$WINEPREFIX/system.reg"
fi
END
chmod +x "$work/bin/stand-in"
for name in wine wineserver wineboot; do ln -s stand-in "$work/bin/$name"; done

# Runs cmd through wine-run in the prefix (bounded, in case wine-run waits for ever); sets output
# (wine-run's errors), code, seconds and calls (the stand-ins' calls for the prefix, one a line).
run() {  # prefix [variable=value...]
  local prefix=$1 start=$SECONDS
  shift
  output=$(env WINEPREFIX="$prefix" PATH="$work/bin:$PATH" STAND_IN_CALLS="$work/calls" "$@" \
    timeout -k 5 60 "$wine_run" cmd /c echo ran 2>&1)
  code=$?
  seconds=$((SECONDS - start))
  calls=$(awk -F '\t' -v p="$prefix" '$1 == p { print $2 }' "$work/calls" 2>/dev/null)
  echo "$prefix: wine-run exits $code after ${seconds}s; calls: ${calls//$'\n'/, };" \
    "its output: $output"
}

# Folders of someone else's outside the build: a prefix with an application's files, one with only
# a registry, a file. wine-run stops no server, sets up nothing and runs nothing there, creates
# nothing beside them and fails naming the folder and the way to the build's own prefix.
mkdir -p "$work/foreign/app/drive_c/Program Files/SomeApp" "$work/foreign/registry-only"
echo WINE REGISTRY Version 2 >"$work/foreign/app/system.reg"
echo data >"$work/foreign/app/drive_c/Program Files/SomeApp/data.txt"
echo WINE REGISTRY Version 2 >"$work/foreign/registry-only/system.reg"
echo data >"$work/foreign/a-file"
snapshot() {
  (cd "$work/foreign" && find . -printf '%p %M %s %T@\n' | sort && find . -type f -exec md5sum {} +)
}
before=$(snapshot)
for prefix in "$work"/foreign/*; do
  run "$prefix"
  [ "$code" -ne 0 ] && [ -z "$calls" ] && [[ $output == *"$prefix"* ]] &&
    [[ $output == *"env -u WINEPREFIX"* ]] || failed=1
done
if [ "$(snapshot)" != "$before" ]; then
  echo "foreign: the folders changed:"
  diff <(echo "$before") <(snapshot)
  failed=1
fi

# A half-made prefix inside the build, from before wine-run marked its prefixes: its own, so it is
# set up again from nothing, and marked before wineboot runs.
prefix=$inside/prefix
mkdir -p "$prefix/drive_c/Program Files/SomeApp"
echo WINE REGISTRY Version 2 >"$prefix/system.reg"
echo data >"$prefix/drive_c/Program Files/SomeApp/data.txt"
run "$prefix"
[ "$code" -eq 0 ] && grep -qx 'wineserver -k' <<<"$calls" &&
  [ "$(grep wineboot <<<"$calls")" = "wineboot -i [.wine-run]" ] &&
  grep -qx 'wine cmd /c echo ran' <<<"$calls" && [ -f "$prefix/.made" ] &&
  [ ! -e "$prefix/drive_c" ] || failed=1

# An absent folder outside the build, whose first wineboot ignores the SIGTERM at the end of its
# time: it is killed 5 s later, the try fails and the next one sets the prefix up. (The time bound
# allows 20 s more than the wineboot time and the 5 s.)
mkdir "$work/hang"
prefix=$work/hang/prefix
touch "$prefix.hang"
run "$prefix" WINE_RUN_WINEBOOT_SECONDS=2
[ "$code" -eq 0 ] && [ "$seconds" -le $((2 + 5 + 20)) ] &&
  [ "$(grep wineboot <<<"$calls")" = $'wineboot -i [.wine-run]\nwineboot -i [.wine-run]' ] &&
  grep -qx 'wine cmd /c echo ran' <<<"$calls" && [ -f "$prefix/.made" ] || failed=1
if ! grep -q "try 1 failed (exit code 137)" "$prefix.setup.log"; then
  echo "hang: the set-up log does not say that the killed try failed:"
  cat "$prefix.setup.log"
  failed=1
fi
hung=$(cat "$prefix.hang")
if kill -0 "$hung" 2>/dev/null; then
  echo "hang: the wineboot that ignored SIGTERM still runs"
  kill -KILL "$hung"
  failed=1
fi

exit $failed
