#!/usr/bin/env bash
# Times a later start: from the command to the program's window on the screen, for
#   scripts/run PROGRAM          (built tree, existing installation in var/)
#   the built program directly   (same working folder and environment as scripts/run gives it)
# on a private virtual display, ROUNDS times each; prints every time and the medians in seconds.
#   bench/run_start.sh [PROGRAM] [ROUNDS]        (PROGRAM: ZENTClient by default; 7 rounds)
# Run scripts/run PROGRAM once beforehand, so the tree is built and var/ exists.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-ZENTClient}
rounds=${2:-7}
VAR=$ROOT/var
[ -d "$VAR/pg/data" ] && [ -x "$ROOT/build/bin/$program" ] || {
  echo "run scripts/run $program once first (a built tree and an installation in var/)" >&2
  exit 2
}

for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, x11-utils)" >&2; exit 2; }
done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# The program's viewable top-level window (its class is the program's name).
window_shown() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk -v c="(\"$program\"" 'index($0, c) { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}

# Seconds from starting the command (in the background) until the window shows; then ends it.
time_to_window() {
  local start end pid
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until window_shown; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window showed" >&2; return 1; }
    sleep 0.02
  done
  end=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # the client holds a machine-wide lock; let it go before the next start
  sleep 0.3
  echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# Runs in the background job's own shell, which becomes the program.
direct() {
  local workdir=$VAR
  [ "$program" = HOLM ] && workdir=$VAR/holm
  cd "$workdir"
  PGPASSFILE=$VAR/pgpass PGHOST=127.0.0.1 PGPORT=$(cat "$VAR/pg/port") ODBCINI=$VAR/odbc.ini \
    exec "$ROOT/build/bin/$program"
}

"$ROOT/scripts/run" "$program" >/dev/null 2>&1 &  # warms the caches and starts the database
warm=$!
until window_shown; do sleep 0.05; done
kill "$warm" 2>/dev/null || true
wait "$warm" 2>/dev/null || true
sleep 0.3

run_times=() direct_times=()
for i in $(seq "$rounds"); do
  run_times+=("$(time_to_window "$ROOT/scripts/run" "$program")")
  direct_times+=("$(time_to_window direct)")
  echo "round $i: scripts/run ${run_times[-1]} s, direct ${direct_times[-1]} s"
done
run_median=$(printf '%s\n' "${run_times[@]}" | median)
direct_median=$(printf '%s\n' "${direct_times[@]}" | median)
echo "median to the $program window: scripts/run $run_median s, direct $direct_median s" \
  "(ratio $(awk -v a="$run_median" -v b="$direct_median" 'BEGIN { printf "%.2f", a / b }'))"
