# Shared by scripts/run and scripts/test: packages, build, helpers.
# shellcheck shell=bash
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-multimedia-dev libgl1-mesa-dev qt6-qpa-plugins qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-client-15
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev odbc-postgresql
  libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont fonts-noto-cjk
  xvfb xauth
  onboard
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# What the installed packages are for a build: the list and the package database's last change.
packages_key() {
  printf '%s\n' "${PACKAGES[@]}" "$(stat -c %Y /var/lib/dpkg/status 2>/dev/null)" | sha256sum | cut -d' ' -f1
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

# For a later start: builds only the named targets and what they need. The packages are checked
# and the tree configured again only when the package list or the installed packages changed since
# the last such build succeeded (the stamp DIR/.solvane-packages), or the tree was never configured;
# otherwise the build itself re-runs CMake when a CMakeLists.txt changed, and does nothing when no
# file did.
prepare_build() {
  local dir=$1; shift
  local stamp=$dir/.solvane-packages
  if [ "$(cat "$stamp" 2>/dev/null)" != "$(packages_key)" ]; then
    install_missing
    configure "$dir"
  elif [ ! -f "$dir/build.ninja" ]; then
    configure "$dir"
  fi
  cmake --build "$dir" -j "${SOLVANE_JOBS:-$(nproc)}" --target "$@"
  packages_key >"$stamp"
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
