# Shared by scripts/run, scripts/test and scripts/bench.  Sourced, not run.

# Debian packages the build needs.  Later parts of the program add theirs.
# libxext-dev: the cold-start benchmark reads the screen through MIT-SHM.
MORPHODRILL_BUILD_PACKAGES="cmake ninja-build g++ pkg-config ccache lemon
  libsqlite3-dev sqlite3 libpcre2-dev zlib1g-dev libfreetype-dev
  libharfbuzz-dev libwxgtk3.2-dev libgtk-3-dev libcanberra-dev libasound2-dev
  libcurl4-openssl-dev fonts-sil-ezra fonts-sil-gentiumplus fonts-open-sans
  libxext-dev"
# What the program needs when it runs: the browser launcher, the update
# check's certificates, the desktop's sound service and ALSA below it.
MORPHODRILL_RUN_PACKAGES="xdg-utils ca-certificates libcanberra0 libasound2"
# The display tests run under Xvfb with a fixed set of fonts and the icon
# theme that supplies the toolkit's stock art; locales builds the
# decimal-comma locale that the number readers are tested under; xfonts-base
# has the bitmap font of the renderer's glyph-format test; openssl and
# libssl-dev make and serve the certificate of the update fetcher's tests;
# fonts-lohit-deva has the Devanagari of the widget's tests of shaped words,
# fonts-droid-fallback (small) their Han and kana;
# imagemagick takes the end-to-end test's screenshots; libxml2-utils has
# xmllint, which validates the engine's XML documents; expat is the
# reference of the widget parser's benchmark; icewm is the window manager of
# the end-to-end walk under a desktop's window manager, openbox and jwm those
# the program is started under.
MORPHODRILL_TEST_PACKAGES="python3 libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev nlohmann-json3-dev xvfb xauth adwaita-icon-theme
  fonts-liberation2 fonts-dejavu-core fonts-open-sans fonts-lohit-deva
  fonts-droid-fallback locales
  xfonts-base
  openssl libssl-dev imagemagick libxml2-utils libexpat1-dev icewm openbox jwm"
# clang++ for the second-compiler check and libFuzzer for the fuzz targets.
MORPHODRILL_CLANG_PACKAGES="clang libclang-rt-dev"

# The engine's library targets, which scripts/check-clang compiles.
MORPHODRILL_ENGINE_TARGETS="monadex_engine"

# Installs those of the given packages that are absent, through apt-get,
# as root or through sudo.
ensure_packages() {
  missing=""
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null \
        | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    echo "Missing packages:$missing; run as root or install sudo." >&2
    exit 1
  fi
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
}

# MORPHODRILL_JOBS caps the parallel jobs where several builds share a machine.
build_jobs() {
  if [ -n "${MORPHODRILL_JOBS:-}" ]; then
    echo "$MORPHODRILL_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}

# ccache keeps its cache inside the tree's build folder unless told otherwise,
# so a fresh clone on CI still reuses what an earlier run of it compiled.
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
