# Shared set-up of ./run, ./test, bench/run and fuzz/run: installs the Debian packages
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
BUILD_PACKAGES=(cmake make g++ pkg-config libncurses-dev libcsv-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libvterm-dev clang libclang-rt-14-dev poppler-utils dpkg-dev file groff-base)
BENCH_PACKAGES=(libbenchmark-dev libvterm-dev strace vim time poppler-utils)

# Configures and builds one build folder. Every folder is given each option
# of the project, so that no build inherits another's cached choices.
#   configure_and_build FOLDER [CMAKE OPTION...]
configure_and_build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DBUILD_TESTING=OFF -DFORMEDIT_BENCH=OFF -DFORMEDIT_FUZZ=OFF \
    -DFORMEDIT_SANITIZE=OFF -DFORMEDIT_ASSERTIONS=OFF -DFORMEDIT_WERROR=OFF "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)"
}

# The options of each build: ./run's release build in build/, ./test's in
# build/test, the clang build with the sanitizers and the fuzz targets that
# ./test and fuzz/run share in build/clang, and bench/run's in build/bench.
RUN_BUILD=(build)
TEST_BUILD=(build/test -DBUILD_TESTING=ON -DFORMEDIT_ASSERTIONS=ON -DFORMEDIT_WERROR=ON)
CLANG_BUILD=(build/clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DFORMEDIT_SANITIZE=ON
  -DFORMEDIT_FUZZ=ON -DFORMEDIT_ASSERTIONS=ON -DFORMEDIT_WERROR=ON)
BENCH_BUILD=(build/bench -DFORMEDIT_BENCH=ON)
