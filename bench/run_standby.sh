#!/usr/bin/env bash
# What the standby costs a save and keeps when the server machine is lost: bench_standby forms
# the failover engine's three machines in network namespaces of its own (as root, with the
# engine's packages installed as scripts/run installs them) and measures on them.
#   bench/run_standby.sh [bench_standby arguments]
# SOLVANE_BENCH_SAVES changes the saves of each round (four rounds waiting, four not).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "network namespaces need root" >&2; exit 2; }
command -v pg_autoctl >/dev/null || { echo "pg_autoctl is not installed (scripts/run installs it)" >&2; exit 2; }
for f in solvane-admin solvane-hashpw bench_standby; do
  [ -x "$ROOT/build/bin/$f" ] || { echo "build $f first" >&2; exit 2; }
done
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$ROOT/build/bin/bench_standby" "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
