# shellcheck shell=bash
# Sourced by scripts/run and scripts/test: the Debian packages the build needs,
# and the step that installs the missing ones. Add new packages here only.

QUILLIX_DEB_PACKAGES=(
  cmake
  ninja-build
  g++
  clang
  libclang-rt-dev
  pkg-config
  qt6-base-dev
  qt6-translations-l10n
  libgmp-dev
  libmpfr-dev
  libbenchmark-dev
  python3
  strace
  librsvg2-bin
  desktop-file-utils
  appstream
  man-db
  poppler-utils
  # The window's title, labels and printed pages are Chinese; the print
  # tests read the PDF's text back, which needs a CJK font to be there.
  fonts-noto-cjk
)

quillix_missing_packages() {
  local package status
  for package in "${QUILLIX_DEB_PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
      echo "$package"
    fi
  done
}

quillix_ensure_packages() {
  local missing
  mapfile -t missing < <(quillix_missing_packages)
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  local -a as_root=()
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages (${missing[*]}) and no sudo to install them; install them as root." >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "${missing[@]}"
}

# Configures build/ (Ninja, RelWithDebInfo, warnings as errors) unless it is
# configured already; an existing build/ keeps the generator it was made
# with. ./scripts/run and ./scripts/test both come here with the same
# settings, so the second of them builds only what the first did not.
# Further arguments go to cmake as they are.
quillix_configure() {
  local build_dir=$1
  shift
  if [[ -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -DQUILLIX_WERROR=ON "$@"
  else
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUILLIX_WERROR=ON "$@"
  fi
}
