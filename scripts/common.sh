# Shared by scripts/run and scripts/test: packages, build, helpers.
# shellcheck shell=bash
here=${BASH_SOURCE[0]%/*}; [ "$here" != "${BASH_SOURCE[0]}" ] || here=.
ROOT=$(cd "$here/.." && pwd)

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-multimedia-dev libgl1-mesa-dev qt6-qpa-plugins qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-client-15 openssl iproute2
  pg-auto-failover-cli postgresql-15-auto-failover
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev odbc-postgresql
  libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont fonts-noto-cjk
  xvfb xauth x11-utils openbox libxcb1-dev
  python3
  cups-daemon cups-client libcups2-dev
  onboard
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "足りないパッケージを入れます(初めてのときは数分かかります): ${missing[*]}"
    if ! as_root apt-get update -qq ||
      ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; then
      echo "パッケージを入れられませんでした(上は apt-get のことばです)。ネットワークにつながっているか、" \
        "root か sudo で実行できるかを確かめて、もう一度実行してください。" >&2
      return 1
    fi
  fi
}

configure() {
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || {
    echo "ビルドの準備に失敗しました(上は cmake のことばです)。足りないパッケージがないか確かめてください。" >&2
    return 1
  }
}

build_all() {
  local dir=${1:-$ROOT/build}
  configure "$dir"
  cmake --build "$dir" -j "${SOLVANE_JOBS:-$(nproc)}"
}

# For a later start, which should cost next to nothing when nothing changed: builds only the named
# targets and what they need. The packages are checked and the tree configured again only when the
# package list or the installed packages changed since the last such build succeeded (the stamp
# DIR/.solvane-packages holds the list; the package database is not newer than it), or the tree
# was never configured. Otherwise ninja re-runs CMake itself when a CMakeLists.txt changed, and
# does nothing when no file did. Shell built-ins only up to the build.
prepare_build() {
  local dir=$1; shift
  local stamp=$dir/.solvane-packages listed= first= fresh=
  [ -f "$dir/build.ninja" ] || first=1
  # A program never built here before is a first build too, though others were built (the tests).
  fresh=$first
  [ -e "$dir/bin/$1" ] || fresh=1
  [ -f "$stamp" ] && read -r listed <"$stamp" || true
  if [ "$listed" != "${PACKAGES[*]}" ] || [ /var/lib/dpkg/status -nt "$stamp" ]; then
    install_missing
    echo "ビルドの準備をします($dir)"
    configure "$dir"
  elif [ -n "$first" ]; then
    echo "ビルドの準備をします($dir)"
    configure "$dir"
  fi
  build_targets "$dir" "$fresh" "$@"
  printf '%s\n' "${PACKAGES[*]}" >"$stamp"
}

# ninja on the targets: nothing shown when there is nothing to build; otherwise what is built and
# how far it has come (one line rewritten on a terminal, every tenth elsewhere); a failed build
# shows what the compiler said. The loop runs in this shell (lastpipe), so what it kept is here.
build_targets() {
  local dir=$1 first=$2; shift 2
  local line out= total= tenth=-1 k n rc=0
  shopt -s lastpipe
  NINJA_STATUS='[%f/%t] ' ninja -C "$dir" ${SOLVANE_JOBS:+-j "$SOLVANE_JOBS"} "$@" 2>&1 |
    while IFS= read -r line; do
      out+=$line$'\n'
      [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
      # ninja re-runs CMake as a step of its own before it counts the build itself.
      [[ $line == *"Re-running CMake"* ]] && continue
      k=${BASH_REMATCH[1]} n=${BASH_REMATCH[2]}
      if [ -z "$total" ]; then
        total=$n
        if [ -n "$first" ]; then
          echo "$1 を初めてビルドします: $total 段階。初めてのビルドは数分かかります" \
            "(小さい機械や忙しい機械では15分ほど)。次からは変わったところだけをビルドします。"
        else
          echo "$1 をビルドします: $total 段階"
        fi
      fi
      if [ -t 1 ]; then
        printf '\r  %d/%d (%d%%)' "$k" "$n" $((k * 100 / n))
      elif [ $((k * 10 / n)) -gt "$tenth" ]; then
        tenth=$((k * 10 / n))
        echo "  $k/$n ($((k * 100 / n))%)"
      fi
    done || rc=$?
  if [ -n "$total" ] && [ -t 1 ]; then echo; fi
  if [ "$rc" -ne 0 ]; then
    printf '%s' "$out" >&2
    echo "ビルドに失敗しました(上はコンパイラのことばです)。ソルヴァーネのフォルダを置き直すか、開発者に知らせてください。" >&2
    return "$rc"
  fi
}

# Every C++ file in the tree must be as the project's .clang-format writes it.
check_format() {
  local bad
  bad=$(cd "$ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u || true)
  if [ -n "$bad" ]; then
    echo "Not formatted with .clang-format (run clang-format -i on them):" >&2
    echo "$bad" >&2
    return 1
  fi
}

# A free TCP port on loopback, starting the search at $1.
free_port() {
  # a random start keeps test runs started at the same moment apart
  local p=$(( ${1:-54320} + RANDOM % 2000 ))
  while (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; do p=$((p + 1)); done
  echo "$p"
}

random_secret() {
  # letters and digits, as the installation's role passwords are
  local chars=${2:-A-Za-z0-9}
  # head closes the pipe early; under pipefail that SIGPIPE must not count as failure
  LC_ALL=C tr -dc "$chars" </dev/urandom | head -c "${1:-16}" || true
}

# The ODBC driver that the data source names (the PostgreSQL driver's Unicode entry), as the
# system's odbcinst.ini has it.
odbc_driver_name() {
  env -u ODBCSYSINI -u ODBCINSTINI odbcinst -q -d 2>/dev/null | tr -d '[]' |
    grep -m1 -i 'postgresql unicode' || echo 'PostgreSQL Unicode'
}

# The PostgreSQL driver decides whether it writes its log files (psqlodbc_*.log in /tmp, readable
# by everyone) from its entry in odbcinst.ini whenever no connection is open, whatever the data
# source says, and Debian's entry turns the communication log on. DIR/odbcinst.ini is the system's
# entry with both logs off; the programs read it in place of the system's (ODBCSYSINI=DIR).
write_odbc_driver() { # DIR
  local dir=$1 name entry
  name=$(odbc_driver_name)
  entry=$(env -u ODBCSYSINI -u ODBCINSTINI odbcinst -q -d -n "$name" 2>/dev/null |
    grep -v -i -E '^[[:space:]]*(Debug|CommLog)[[:space:]]*=' || true)
  case $entry in
    "[$name]"*) ;;
    *) entry=$(printf '[%s]\nDriver=psqlodbcw.so' "$name") ;;
  esac
  mkdir -p "$dir"
  printf '%s\nDebug=0\nCommLog=0\n' "$entry" >"$dir/odbcinst.ini.new"
  mv -f "$dir/odbcinst.ini.new" "$dir/odbcinst.ini"
}

# What the programs of this machine are given to reach the installation's server (scripts/run and
# the tests): on the server machine its own cluster on loopback, on a joined machine the server of
# its joining file (VAR/joined.conf), with that machine's role. Every connection checks the
# server's certificate against the installation's CA.
machine_env() { # VAR
  local var=$1
  export PGSSLROOTCERT=$var/tls/ca.crt PGSSLMODE=verify-full PGPASSFILE=$var/pgpass
  export ODBCINI=$var/odbc.ini ODBCSYSINI=$var/odbcinst
  if [ -f "$var/joined.conf" ]; then
    local k v
    while IFS='=' read -r k v; do
      case $k in
        hosts) export PGHOST=$v ;;
        port) export PGPORT=$v ;;
        user) export SOLVANE_PG_APPUSER=$v PGUSER=$v ;;
        database) export SOLVANE_PG_DBNAME=$v ;;
      esac
    done <"$var/joined.conf"
  else
    read -r PGPORT <"$var/pg/port"
    export PGHOST=127.0.0.1 PGPORT
  fi
}

# Fails, naming each place, when code matches PATTERN in the paths given (git pathspecs, with
# the one place's own files excluded): a rule that holds only through one place.
refuse_outside() {
  local pattern=$1 message=$2 bad
  shift 2
  bad=$(cd "$ROOT" && git grep -n -E "$pattern" -- "$@" || true)
  if [ -n "$bad" ]; then
    echo "$message" >&2
    echo "$bad" >&2
    return 1
  fi
}

# The rules of the kind "only through this place" are held on what the built objects call
# (scripts/check-symbols, after the build): files, prints, connections, programs started, the
# run-value rule's loader, HOLM's words for a file. What stays here is what no symbol shows.

# The run-value rule's maps are written only by run_values' one loader (client/Runvalues.cpp).
# Stays a text check: a write into a member of a struct is no call, so no symbol shows it.
check_rule_loader() {
  refuse_outside \
    '\.(Live|All)\[[^]]*\]\.(insert|emplace)|\.Flag\[[^]]*\] *= *[^=]' \
    "The run-value rule loaded outside LoadTrainingRunRules (client/Runvalues.cpp):" \
    '*.cpp' '*.h' ':!client/Runvalues.cpp' ':!client/Runvalues.h' ':!tests/' ':!bench/'
}

# The manager's 登録 questions are asked only through manager/shell/Storequestion, which names
# every field still over its limit before anything is stored. Stays a text check: the question is
# told by its message's code, a string that no symbol shows.
check_store_question() {
  refuse_outside 'ShowMsg\( *"Q01[12]"' \
    "A 登録 question asked outside AskToStore (manager/shell/Storequestion.cpp):" \
    '*.cpp' '*.h' ':!manager/shell/Storequestion.cpp' ':!tests/' ':!bench/'
}

# What the dump tools are told about the server comes only from the unit's arguments
# (platform::ToolServerArguments: TLS checked against the installation's CA), and the manager's
# ODBC string takes the unit's options. Stays a text check: an argument or a variable of the
# environment is a string, which no symbol shows.
check_connections() {
  local bad
  bad=$(cd "$ROOT" && {
    git grep -n -E 'arguments = .*"(-d|-U|-h|-p|--host|--port|--username|--dbname)"' -- backup/
    git grep -n -E '"[^"]*\b(sslmode|sslrootcert|sslcert|sslkey|hostaddr|host|port|dbname|user|password|passfile|requiressl)=|"PG(SSLMODE|SSLROOTCERT|REQUIRESSL|PASSWORD|SERVICE|SERVICEFILE)"' -- backup/
    git grep -L 'OdbcServerOptions' -- manager/shell/Dbaccess.cpp
  } || true)
  if [ -n "$bad" ]; then
    echo "The server named to a tool outside platform::ToolServerArguments (or the ODBC string without the unit's options):" >&2
    echo "$bad" >&2
    return 1
  fi
}
