# Shared by scripts/run and scripts/test: installs the Debian packages that are missing.
# Sourced, not run.
marbel_paquetes=(
  build-essential cmake pkg-config dpkg-dev
  qt6-base-dev qt6-translations-l10n
  libpugixml-dev libzint-dev libzxing-dev libzip-dev libbenchmark-dev
  libpoppler-qt6-dev qt6-image-formats-plugins
  libqt6sql6-sqlite libqt6sql6-psql postgresql
  xvfb xauth xdotool imagemagick poppler-utils openbox fonts-dejavu-core
  lintian appstream man-db bash-completion cups printer-driver-cups-pdf
)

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

# Builds in build/: every target, or only the targets named.
marbel_compila() {
  cmake --preset default >/dev/null
  if [ $# -eq 0 ]; then
    cmake --build build -j"$(nproc)"
  else
    cmake --build build -j"$(nproc)" --target "$@"
  fi
}
