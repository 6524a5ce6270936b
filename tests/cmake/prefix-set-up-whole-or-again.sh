#!/usr/bin/env bash
# wine-run sets a Wine prefix up whole or sets it up again: after a wineboot that fails and leaves a
# half-made prefix and its server behind, and for a half-made prefix left by an earlier set-up (it
# carries wine-run's mark); when every try fails, it says so with wineboot's output. Each case has a
# prefix of its own in a temporary folder, never the build's.
#
#   prefix-set-up-whole-or-again.sh WINE_RUN
set -uo pipefail
wine_run=$1
real_wineboot=$(command -v wineboot) || { echo "no wineboot on the PATH"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/prefix-set-up.XXXXXX") || exit 1
cases=(failing-once half-made failing)
clean_up() {
  local name
  for name in "${cases[@]}"; do
    WINEPREFIX=$work/$name wineserver -k >/dev/null 2>&1
    WINEPREFIX=$work/$name wineserver -w >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap clean_up EXIT
failed=0

# A wineboot in front of the real one: it notes whether the prefix it is given holds a system.reg
# already; as many times as the prefix's .failures file says, it leaves a half-made prefix and
# fails.
mkdir "$work/bin"
cat >"$work/bin/wineboot" <<END
#!/bin/sh
calls="\$WINEPREFIX.wineboot-calls"
if [ -f "\$WINEPREFIX/system.reg" ]; then echo found >>"\$calls"; else echo none >>"\$calls"; fi
left=\$(cat "\$WINEPREFIX.failures" 2>/dev/null || echo 0)
if [ "\$left" -gt 0 ]; then
  echo \$((left - 1)) >"\$WINEPREFIX.failures"
  echo WINE REGISTRY Version 2 >"\$WINEPREFIX/system.reg"
  echo "stand-in wineboot: fails, leaving a half-made prefix" >&2
  exit 1
fi
exec "$real_wineboot" "\$@"
END
chmod +x "$work/bin/wineboot"

# Runs cmd through wine-run in the case's prefix; sets output (with wine-run's errors), code and
# calls (what wineboot found on each call, comma-separated).
run_case() {  # case
  local prefix=$work/$1
  output=$(WINEPREFIX=$prefix PATH="$work/bin:$PATH" "$wine_run" cmd /c echo ran 2>&1 | tr -d '\r')
  code=$?
  calls=$(paste -sd, "$prefix.wineboot-calls" 2>/dev/null)
  echo "$1: wine-run exits $code, wineboot found a system.reg: $calls; its output: $output"
}

# A wineboot that fails once: wine-run stops the server it started, empties the half-made prefix
# but for its mark and sets it up again, and its log keeps what the failed wineboot said.
mkdir "$work/failing-once"
echo 1 >"$work/failing-once.failures"
run_case failing-once
[ "$output" = ran ] && [ "$calls" = none,none ] || failed=1
if ! grep -q "stand-in wineboot: fails" "$work/failing-once.setup.log"; then
  echo "failing-once: the set-up log lacks the failed wineboot's output"
  failed=1
fi

# A half-made prefix from an earlier set-up, cut after wine-run marked it as its own and before its
# end, with no server: set up again from nothing but the mark.
mkdir -p "$work/half-made/drive_c/Program Files/SomeApp"
echo WINE REGISTRY Version 2 >"$work/half-made/system.reg"
echo data >"$work/half-made/drive_c/Program Files/SomeApp/data.txt"
touch "$work/half-made/.wine-run"
run_case half-made
[ "$output" = ran ] && [ "$calls" = none ] && [ -f "$work/half-made/.wine-run" ] &&
  [ ! -e "$work/half-made/drive_c/Program Files/SomeApp" ] || failed=1

# A wineboot that always fails: a few tries, each on a prefix made anew, then wine-run fails with
# wineboot's output, the program never runs, and no server is left serving the half-made prefix.
mkdir "$work/failing"
echo 100 >"$work/failing.failures"
run_case failing
[ "$code" -ne 0 ] && [[ $calls =~ ^none(,none)+$ ]] &&
  [[ $output == *"stand-in wineboot: fails"* ]] && ! grep -qx ran <<<"$output" || failed=1
if WINEPREFIX=$work/failing wineserver -k >/dev/null 2>&1; then
  echo "failing: a server still served the half-made prefix"
  failed=1
fi

exit $failed
