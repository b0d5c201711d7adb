# Shared by run.sh and test.sh: install what is missing, configure and build.
# Sourced, not run.

ORVALIS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORVALIS_BUILD=${ORVALIS_BUILD:-$ORVALIS_ROOT/build}

ORVALIS_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-tools-dev
  qt6-translations-l10n desktop-file-utils dpkg-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc
  unixodbc unixodbc-dev odbc-postgresql tdsodbc libpq-dev libmariadb-dev sqlite3 libsqlite3-dev
  libxlsxwriter-dev zlib1g-dev libzip-dev mdbtools mdbtools-dev libcups2-dev
  postgresql mariadb-server
  fonts-ipafont-gothic fonts-noto-cjk xvfb xauth imagemagick xdotool
  libgtest-dev libgmock-dev libbenchmark-dev clang-format poppler-utils openbox
  python3-openpyxl python3-xlsxwriter python3-pandas python3-xlwt python3-xlrd
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-bin
)

orvalis_install_missing() {
  local missing=()
  local pkg
  for pkg in "${ORVALIS_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
    --no-install-recommends "${missing[@]}"
}

orvalis_build() {
  cmake -S "$ORVALIS_ROOT" -B "$ORVALIS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$ORVALIS_BUILD" -j "$(nproc)"
}
