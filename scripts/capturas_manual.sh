#!/usr/bin/env bash
# Takes again the screenshots of the user manual (data/manual/*.png) from the real program under
# Xvfb, on a copy of the program folder a build has laid out:
#   xvfb-run -a -s "-screen 0 1366x768x24" scripts/capturas_manual.sh [CARPETA_DEL_PROGRAMA]
# It signs in as a new user, fills in part of the personal page, chooses seven vacant posts, saves
# (creating a password), signs in again and opens the saved application. The clicks follow the
# form's layout on a 1366x768 screen without a window manager: check the pictures after a layout
# change.
set -euo pipefail
cd "$(dirname "$0")/.."
origen="${1:-build/marbel}"
destino="$(pwd)/data/manual"
trabajo="$(mktemp -d)"
trap 'kill $pid 2>/dev/null || true; rm -rf "$trabajo"' EXIT
cp -r "$origen" "$trabajo/marbel"
rm -f "$trabajo/marbel/ficheros/temp/"*
export XDG_RUNTIME_DIR="$trabajo/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

ventana() {
  for _ in $(seq 1 40); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$w" ]; then echo "$w"; return; fi
    sleep 0.25
  done
  echo "No aparece la ventana «$1»" >&2
  exit 1
}
clic() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }

"$trabajo/marbel/marbel" >"$trabajo/marbel.log" 2>&1 &
pid=$!
w=$(ventana "Validación de usuario")
xdotool type --delay 60 "12345678Z"; sleep 0.5
import -window "$w" "$destino/entrada.png"
xdotool key Return; sleep 4
clic 674 470; sleep 3                       # "Continuar" on the loading form
clic 289 135; xdotool type --delay 30 "García"
clic 289 163; xdotool type --delay 30 "López"
clic 289 191; xdotool type --delay 30 "Lucía"
clic 398 219; xdotool type --delay 30 "3/4/1975"
clic 187 247; xdotool type --delay 30 "950123456"
clic 927 136; sleep 1.2; clic 700 172; sleep 1   # the first body of the list
clic 253 61; sleep 1                        # page "Plazas Vacantes"
clic 384 142; sleep 1.2; clic 200 183; sleep 1   # province: the first one
for codigo in 04004 04009 04010 04011 04013 04014 04021; do
  clic 910 144; xdotool key ctrl+a; xdotool type --delay 40 "$codigo"; xdotool key Tab; sleep 0.6
  clic 1216 203; sleep 0.8                  # "Aceptar"
done
import -window root "$destino/plazas.png"
clic 36 33; sleep 1.5                       # "Guardar": a new user creates a password
w=$(ventana "Contraseña")
xdotool type --delay 60 "marbel24"; xdotool key Tab; xdotool type --delay 60 "marbel24"; sleep 0.4
import -window "$w" "$destino/contrasena.png"
xdotool key Return; sleep 2
kill $pid; sleep 1

"$trabajo/marbel/marbel" >>"$trabajo/marbel.log" 2>&1 &
pid=$!
ventana "Validación de usuario" >/dev/null
xdotool type --delay 60 "12345678Z"; sleep 0.3; xdotool key Return; sleep 0.8
xdotool type --delay 60 "marbel24"; sleep 0.3; xdotool key Return; sleep 3
clic 1102 333; sleep 1.2; clic 600 373; sleep 0.8   # the saved application
w=$(ventana "CargarSolicitud")
import -window "$w" "$destino/seleccion.png"
echo "Capturas en $destino"
