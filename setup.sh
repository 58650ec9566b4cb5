# Shared set-up of ./run, ./test and ./bench: installs the Debian packages
# that are missing, as root or through sudo. Sourced, not run.
install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then as_root=(sudo); else
      echo "Missing packages ${missing[*]} and no sudo: install them as root." >&2; exit 1
    fi
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
}

# formedit-pdf is always built: it draws with cairo and finds DejaVu Sans Mono
# through fontconfig. Its tests read the PDFs with poppler-utils.
BUILD_PACKAGES=(cmake make g++ pkg-config libncurses-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libvterm-dev clang libclang-rt-14-dev poppler-utils dpkg-dev file groff-base)
BENCH_PACKAGES=(libbenchmark-dev libvterm-dev strace vim)

configure_and_build() {
  cmake -S . -B build "$@" >/dev/null
  cmake --build build -j"$(nproc)"
}
