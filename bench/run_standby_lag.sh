#!/usr/bin/env bash
# bench/run_standby_lag.sh: a server and its standby on this host, each machine in a network
# namespace of its own (root), made with the set-up scripts as the README makes them, then
# bench_standby_lag from a joined machine. Everything is removed afterwards.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "network namespaces need root" >&2; exit 1; }
if [ -z "${SOLVANE_BENCH_NETNS:-}" ]; then
  # A network of its own, so that the addresses below meet nobody else's.
  exec unshare -n env SOLVANE_BENCH_NETNS=1 "$0" "$@"
fi
ip link set lo up
T=$(mktemp -d)
chmod 755 "$T"
S=solvane-bsrv-$$ B=solvane-bsby-$$
cleanup() {
  ip netns exec "$B" "$ROOT/scripts/pgcluster" stop "$T/stby/var/pg" 2>/dev/null || true
  ip netns exec "$S" "$ROOT/scripts/pgcluster" stop "$T/server/var/pg" 2>/dev/null || true
  ip netns del "$S" 2>/dev/null || true
  ip netns del "$B" 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT
n=1
for ns in "$S" "$B"; do
  ip netns add "$ns"
  ip netns exec "$ns" ip link set lo up
  ip link add "h$n" type veth peer name "m$n" netns "$ns"
  ip addr add "10.49.$n.2/24" dev "h$n"
  ip link set "h$n" up
  ip netns exec "$ns" ip addr add "10.49.$n.1/24" dev "m$n"
  ip netns exec "$ns" ip link set "m$n" up
  ip netns exec "$ns" ip route add default via "10.49.$n.2"
  n=$((n + 1))
done
echo 1 >/proc/sys/net/ipv4/ip_forward
in_ns() { local ns=$1; shift; ip netns exec "$ns" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

V=$T/server/var
mkdir -p "$V"
chmod 755 "$T/server"
chmod 711 "$V"
source "$ROOT/scripts/common.sh"
(umask 077
  echo "127.0.0.1:54329:*:postgres:$(random_secret 16)" >"$V/pgpass.postgres"
  echo "127.0.0.1:54329:*:velmora:$(random_secret 8)" >"$V/pgpass")
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup]\r\nRestoreCodeHash=x\r\n' >"$V/registry.ini"
in_ns "$S" PGSUPERPASSFILE="$V/pgpass.postgres" "$ROOT/scripts/pgcluster" init "$V/pg" 54329
in_ns "$S" "$ROOT/scripts/pgcluster" start "$V/pg"
printf 'bench-admin' | "$ROOT/build/bin/solvane-hashpw" |
  in_ns "$S" PGPASSFILE="$V/pgpass" PGSUPERPASSFILE="$V/pgpass.postgres" "$ROOT/scripts/pgcluster" load "$V/pg" velmora
in_ns "$S" SOLVANE_VAR="$V" SOLVANE_SERVE_PORT=5432 "$ROOT/scripts/network" serve 10.49.1.1 >/dev/null
in_ns "$S" SOLVANE_VAR="$V" "$ROOT/scripts/standby" join stby 10.49.2.1 "$T/stby.join" >/dev/null
mkdir -p "$T/stby" && chmod 755 "$T/stby"
in_ns "$B" SOLVANE_VAR="$T/stby/var" "$ROOT/scripts/standby" make "$T/stby.join" >/dev/null
in_ns "$S" SOLVANE_VAR="$V" "$ROOT/scripts/network" join bench "$T/bench.join" >/dev/null
SOLVANE_VAR=$T/bench/var "$ROOT/scripts/network" apply-join "$T/bench.join" >/dev/null
machine_env "$T/bench/var"
"$ROOT/build/bin/bench_standby_lag" "$@"
