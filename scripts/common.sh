# Shared by scripts/run and scripts/test: packages, build, helpers.
# shellcheck shell=bash
here=${BASH_SOURCE[0]%/*}; [ "$here" != "${BASH_SOURCE[0]}" ] || here=.
ROOT=$(cd "$here/.." && pwd)

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-multimedia-dev libgl1-mesa-dev qt6-qpa-plugins qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-client-15
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev odbc-postgresql
  libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont fonts-noto-cjk
  xvfb xauth x11-utils openbox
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
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

configure() {
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
  local stamp=$dir/.solvane-packages listed=
  [ -f "$stamp" ] && read -r listed <"$stamp" || true
  if [ "$listed" != "${PACKAGES[*]}" ] || [ /var/lib/dpkg/status -nt "$stamp" ]; then
    install_missing
    configure "$dir"
  elif [ ! -f "$dir/build.ninja" ]; then
    configure "$dir"
  fi
  local out
  # quiet when it works; a failed build shows what the compiler said
  if ! out=$(ninja -C "$dir" ${SOLVANE_JOBS:+-j "$SOLVANE_JOBS"} "$@" 2>&1); then
    printf '%s\n' "$out" >&2
    return 1
  fi
  printf '%s\n' "${PACKAGES[*]}" >"$stamp"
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
