# Shared by the set-up and build scripts (sourced): every phase says what it does before it starts,
# a phase whose output is kept back shows it when it fails, and a build shows its progress.

# Says what comes next.
phase() { printf '%s\n' "$*"; }

# quietly COMMAND...: runs the command with its output kept back; when it fails, shows that output.
quietly() {
  local log rc=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || rc=$?
  [ "$rc" = 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$rc"
}

# Filters a build's output: on a terminal CMake's progress lines ("[ 42%] Building ...") share one
# line that updates; elsewhere each stays a line of its own. Everything else (warnings, errors)
# passes as it is.
build_progress() {
  if [ ! -t 1 ]; then
    cat
    return
  fi
  local line width open=0
  width=$(tput cols 2>/dev/null || echo 80)
  while IFS= read -r line; do
    if [[ $line == "["*"%]"* ]]; then
      printf '\r\033[K%s' "${line:0:width-1}"
      open=1
    else
      [ "$open" = 0 ] || printf '\n'
      open=0
      printf '%s\n' "$line"
    fi
  done
  [ "$open" = 0 ] || printf '\n'
}
