#!/usr/bin/env bash
# The guide's capacity measured: a server installation of its own in a temporary folder, made as
# scripts/run makes one and served on an address of this machine as scripts/network serves it
# (TLS, its connection limit), filled with bulk-history.sql, then bench_network against it over
# verify-full TLS. Prints the load average before and after.
#   bench/run_network.sh [ADDRESS] [bench_network arguments]   (as root or as an account that
#   may run PostgreSQL; ADDRESS: the machine's first non-loopback IPv4 address unless given)
# SOLVANE_BENCH_CLIENTS and SOLVANE_BENCH_SECONDS change the number of clients and the minute.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/common.sh"
address=${1:-$(ip -4 -o addr show scope global | awk '{ sub("/.*", "", $4); print $4; exit }')}
[ $# -eq 0 ] || shift
[ -n "$address" ] || { echo "no IPv4 address to serve on; give one" >&2; exit 2; }
# The filler beside the tree (../shared/tools), or where SOLVANE_BULK_SQL names it.
bulk=${SOLVANE_BULK_SQL:-$ROOT/../shared/tools/bulk-history.sql}
[ -f "$bulk" ] || { echo "no $bulk: name bulk-history.sql in SOLVANE_BULK_SQL" >&2; exit 2; }
for f in solvane-admin solvane-hashpw bench_network; do
  [ -x "$ROOT/build/bin/$f" ] || { echo "build $f first" >&2; exit 2; }
done

tmp=$(mktemp -d /tmp/solvane-bench-network.XXXXXX)
chmod 755 "$tmp"
VAR=$tmp/var
mkdir -m 700 "$VAR"
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
  chgrp "$(id -gn postgres)" "$VAR"
  chmod 710 "$VAR"
fi
export SOLVANE_ROOT=$ROOT SOLVANE_VAR=$VAR PGPASSFILE=$VAR/pgpass
cleanup() {
  "$ROOT/scripts/pgcluster" stop "$VAR/pg" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

port=$(free_port 54329)
"$ROOT/build/bin/solvane-admin" cluster passwords "$VAR" "$port"
PGSUPERPASSFILE=$VAR/pgpass.postgres PG_FSYNC=off "$ROOT/scripts/pgcluster" init "$VAR/pg" "$port"
"$ROOT/scripts/pgcluster" start "$VAR/pg"
random_secret 10 | "$ROOT/build/bin/solvane-hashpw" |
  PGSUPERPASSFILE=$VAR/pgpass.postgres "$ROOT/scripts/pgcluster" load "$VAR/pg" velmora
SOLVANE_SERVE_PORT=$port "$ROOT/scripts/network" serve "$address"
read -r port <"$VAR/pg/port"

# The bench's watch connects as the superuser (a reserved slot), the clients as the programs do.
pass=$tmp/pgpass
(umask 077; cat "$VAR/pgpass" "$VAR/pgpass.postgres" >"$pass")
export PGPASSFILE=$pass PGHOST=127.0.0.1 PGPORT=$port PGSSLROOTCERT=$VAR/tls/ca.crt
PGSSLMODE=verify-full psql -X -q -U postgres -d velmora -v users=1000 -v runs=1000 -f "$bulk" >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
cd "$tmp"
SOLVANE_PG_DBNAME=velmora SOLVANE_PG_SUPERUSER=postgres "$ROOT/build/bin/bench_network" "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
