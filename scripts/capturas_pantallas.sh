#!/usr/bin/env bash
# Takes the screenshots in docs/ of the choice of saved applications and of the personal page, from
# the real program under Xvfb with a window manager (openbox), at the screen sizes people have:
#   scripts/capturas_pantallas.sh [CARPETA_DEL_PROGRAMA]
# Everything is done with the keyboard, as a person without a mouse does it: the sample user
# 11111111H signs in, Enter loads the saved application, and the loading form's "Continuar" is
# pressed with Enter. A size can be given as ANCHOxALTO[@ESCALA] in MARBEL_TAMANOS.
set -euo pipefail
cd "$(dirname "$0")/.."
origen="${1:-build/marbel}"
destino="$(pwd)/docs"
tamanos="${MARBEL_TAMANOS:-1024x600 1920x1080 1366x768@1.5}"
for programa in Xvfb openbox xdotool import; do
  command -v "$programa" >/dev/null || { echo "Falta $programa: instale las dependencias (scripts/deps.sh)" >&2; exit 1; }
done

trabajo="$(mktemp -d)"
pids=()
termina() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$trabajo"; }
trap termina EXIT

ventana() {
  for _ in $(seq 1 80); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$w" ]; then echo "$w"; return; fi
    sleep 0.25
  done
  echo "No aparece la ventana «$1»" >&2
  return 1
}

pantalla=90
for tamano in $tamanos; do
  medidas="${tamano%@*}"
  escala=1
  [ "$tamano" != "$medidas" ] && escala="${tamano#*@}"
  nombre="$medidas"
  [ "$escala" != 1 ] && nombre="${medidas}-escala${escala}"
  pantalla=$((pantalla + 1))
  export DISPLAY=":$pantalla"
  Xvfb "$DISPLAY" -screen 0 "${medidas}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1

  rm -rf "$trabajo/marbel"
  cp -r "$origen" "$trabajo/marbel"
  export XDG_RUNTIME_DIR="$trabajo/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  QT_SCALE_FACTOR="$escala" "$trabajo/marbel/marbel" >"$trabajo/marbel.log" 2>&1 &
  programa=$!
  pids+=($programa)

  ventana "Validación de usuario" >/dev/null
  sleep 0.5
  xdotool type --delay 60 "11111111H"; sleep 0.5   # the ninth character moves on to "Aceptar"
  xdotool key Return
  w=$(ventana "CargarSolicitud")
  sleep 1
  import -window root "$destino/seleccion-$nombre.png"
  xdotool key Return; sleep 1                      # loads the chosen application
  ventana "Cargando" >/dev/null 2>&1 || true
  for _ in $(seq 1 60); do                         # "Continuar", once the catalog is loaded
    xdotool key Return 2>/dev/null || true
    sleep 0.5
    xdotool search --onlyvisible --name "Concurso" >/dev/null 2>&1 && break
  done
  sleep 3
  import -window root "$destino/datos-personales-$nombre.png"
  kill "$programa" 2>/dev/null || true
  wait "$programa" 2>/dev/null || true
  echo "Capturas en $destino: seleccion-$nombre.png, datos-personales-$nombre.png"
done
