# Shared set-up of ./run, ./test, bench/run and fuzz/run: installs the Debian packages
# that are missing, as root or through sudo. Sourced, not run.
# The packages named that are not installed, one a line.
missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}
install_missing() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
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

# formedit-pdf is always built: it draws with cairo, finds DejaVu Sans Mono
# through fontconfig and the system's paper size through libpaper. Its tests
# read the PDFs with poppler-utils and draw a page through ghostscript's
# dot-matrix drivers; the tests of a terminal that is not UTF-8
# make a Latin-1 locale from locales' sources. A merge reads its data
# through libcsv. The bench sets the pages of a merge with enscript and
# ghostscript's ps2pdf too, to compare.
BUILD_PACKAGES=(cmake make g++ pkg-config libncurses-dev libcairo2-dev libfontconfig-dev libpaper-dev
  libcsv-dev fonts-dejavu-core)
# ./package: dpkg-buildflags and dpkg-shlibdeps, and file for CPack.
PACKAGE_PACKAGES=(dpkg-dev file)
# tests/cups/run: a private CUPS spooler to print to, and tmux to drive the
# editor's PRINT.
CUPS_PACKAGES=(cups-daemon cups-client tmux poppler-utils)
# The tests; the clang build also needs the runtime of the clang installed
# (clang_runtime_package), whose name depends on its version.
TEST_PACKAGES=(libgtest-dev libvterm-dev clang poppler-utils ghostscript groff-base lintian locales
  "${PACKAGE_PACKAGES[@]}" "${CUPS_PACKAGES[@]}")
BENCH_PACKAGES=(libbenchmark-dev libvterm-dev strace vim time poppler-utils enscript ghostscript)

# The package of the sanitizer and fuzzer runtime that belongs to the clang
# on the PATH: libclang-rt-N-dev for clang version N.
clang_runtime_package() {
  local major
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  [ -n "$major" ] || { echo "cannot tell the version of clang" >&2; return 1; }
  echo "libclang-rt-$major-dev"
}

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
# ./test and fuzz/run share in build/clang, bench/run's in build/bench, and
# ./package's in build/package (package_build).
RUN_BUILD=(build)
TEST_BUILD=(build/test -DBUILD_TESTING=ON -DFORMEDIT_ASSERTIONS=ON -DFORMEDIT_WERROR=ON)
CLANG_BUILD=(build/clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DFORMEDIT_SANITIZE=ON
  -DFORMEDIT_FUZZ=ON -DFORMEDIT_ASSERTIONS=ON -DFORMEDIT_WERROR=ON)
BENCH_BUILD=(build/bench -DFORMEDIT_BENCH=ON)

# The options of the package build: a release build with the flags that
# dpkg-buildflags gives Debian's own packages with every hardening feature
# (fortify, stack protector, relro, bindnow), and the Maintainer of
# FORMEDIT_MAINTAINER when it is set, else the default of CMakeLists.txt.
package_build() {
  local flags=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get)
  local maintainer=(-UFORMEDIT_MAINTAINER)
  [ -n "${FORMEDIT_MAINTAINER:-}" ] && maintainer=("-DFORMEDIT_MAINTAINER=$FORMEDIT_MAINTAINER")
  PACKAGE_BUILD=(build/package -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS=$("${flags[@]}" CPPFLAGS) $("${flags[@]}" CXXFLAGS)"
    "-DCMAKE_EXE_LINKER_FLAGS=$("${flags[@]}" LDFLAGS)" "${maintainer[@]}")
}
