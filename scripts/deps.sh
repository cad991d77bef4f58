# Sourced by ./scripts/play and ./scripts/test: installs the Debian packages the
# project needs when any is missing. Every package the build or the tests use is
# listed here and nowhere else.
SWAPSTEAD_PACKAGES=(
  cmake g++ clang ninja-build pkg-config ccache
  libsqlite3-dev nlohmann-json3-dev zlib1g-dev libpng-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libfreetype-dev libharfbuzz-dev
  fonts-dejavu-core fonts-wqy-microhei
  redis-server libhiredis-dev libssl-dev
)

swapstead_install_deps() {
  local missing=() p
  for p in "${SWAPSTEAD_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run as root:" >&2
    echo "  $cmd" >&2
    exit 2
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"
}
