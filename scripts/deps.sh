# Shared by scripts/run and scripts/test: installs the Debian packages that are missing.
# Sourced, not run.
# What building and running the program needs: scripts/run installs these alone.
marbel_paquetes_programa=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-translations-l10n qt6-image-formats-plugins
  libpugixml-dev libzint-dev libzxing-dev libzip-dev libpoppler-qt6-dev
  libqt6sql6-sqlite libqt6sql6-psql fonts-dejavu-core
)
# What the tests, the benchmarks and the package add: scripts/test installs these too.
marbel_paquetes_pruebas=(
  dpkg-dev libbenchmark-dev postgresql
  xvfb xauth xdotool imagemagick poppler-utils openbox
  lintian appstream man-db bash-completion cups printer-driver-cups-pdf
)
marbel_paquetes=("${marbel_paquetes_programa[@]}")

marbel_instala_dependencias() {
  local falta=()
  for p in "${marbel_paquetes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || falta+=("$p")
  done
  if [ ${#falta[@]} -eq 0 ]; then
    return 0
  fi
  echo "Instalando: ${falta[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${falta[@]}"
}

# Builds in build/: every target, or only the targets named. ccache, when installed, keeps what
# was compiled before for the next build.
marbel_compila() {
  local lanzador=()
  command -v ccache >/dev/null && lanzador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake --preset default "${lanzador[@]}" >/dev/null
  if [ $# -eq 0 ]; then
    cmake --build build -j"$(nproc)"
  else
    cmake --build build -j"$(nproc)" --target "$@"
  fi
}
