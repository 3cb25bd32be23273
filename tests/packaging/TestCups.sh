#!/usr/bin/env bash
# Printing on paper, as far as a machine without a printer can: a private CUPS scheduler of this
# test's own (its configuration, spool, logs and socket in a scratch folder, no network port) with
# a cups-pdf queue as its default printer. The support tool prints the sample application to the
# system's default printer (imprimir --impresora), the job goes through CUPS's filters to the
# queue, and every barcode of the PDF the queue wrote is read back (leer) and must give what the
# same application printed straight to a PDF gives: read as the printing tests read them (each
# page rendered at 300 and at 200 dpi, decoded with zxing), and by the receiving office's reader.
#
# No client of this test can reach another scheduler: CUPS_SERVER names the private socket and the
# client configuration folder is an empty one of its own, so no lpoptions or client.conf of this
# machine chooses another printer. cups-pdf reads its settings from a fixed file
# (/etc/cups/cups-pdf.conf); the scheduler runs in a mount namespace of its own where a scratch
# file is mounted over it, so that the queue writes into the scratch folder and nothing of this
# machine changes. The scheduler is stopped, by its process id, when the test ends.
#
# Usage: TestCups.sh MARBEL_ADMIN PROGRAM_DIR CODIGOS_PDF (CodigosPdf, built with the tests).
# Needs root (cupsd, the mount namespace); skipped
# otherwise, or without cupsd, cups-pdf or unshare, with exit code 77.
set -euo pipefail

admin=$(realpath "$1")
programa=$(realpath "$2")
codigos_pdf=$(realpath "$3")

omite() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || omite "hace falta ser root para arrancar un planificador CUPS propio"
cupsd=$(command -v cupsd || true)
[ -n "$cupsd" ] || [ -x /usr/sbin/cupsd ] || omite "falta cupsd (paquete cups)"
cupsd=${cupsd:-/usr/sbin/cupsd}
for herramienta in lpadmin lpstat unshare mount pdfinfo pdftoppm; do
  command -v "$herramienta" >/dev/null || omite "falta $herramienta"
done
[ -x /usr/lib/cups/backend/cups-pdf ] && [ -f /etc/cups/cups-pdf.conf ] ||
  omite "falta la cola cups-pdf (paquete printer-driver-cups-pdf)"
[ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ] || omite "falta el PPD de cups-pdf"
[ -f "$programa/ficheros/temp/11111111H____A50A.doc" ] || {
  echo "FALLO: falta la solicitud de ejemplo en $programa (se hace al compilar)" >&2
  exit 1
}
# A container may run as root without the right to make a mount namespace.
unshare --mount --propagation private true 2>/dev/null ||
  omite "no se puede crear un espacio de montajes propio (unshare --mount)"

trabajo=$(mktemp -d)
planificador=
termina() {
  if [ -n "$planificador" ] && kill -0 "$planificador" 2>/dev/null; then
    kill -TERM "$planificador" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$planificador" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$planificador" 2>/dev/null || true
    wait "$planificador" 2>/dev/null || true
  fi
  rm -rf "$trabajo"
}
trap termina EXIT
# The filters run as the user lp: they must reach the spool through these folders.
chmod 755 "$trabajo"
# shellcheck source=tests/packaging/Comprobaciones.sh
. "$(dirname "${BASH_SOURCE[0]}")/Comprobaciones.sh"
muestra_registros() {
  for f in "$trabajo"/registro/* "$trabajo"/registro-pdf/*; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }
  done
  true
}

# --- The private scheduler ------------------------------------------------------------------
raiz=$trabajo/cups
mkdir -p "$raiz/ppd" "$raiz/ssl" "$trabajo/spool/tmp" "$trabajo/cache" "$trabajo/estado" \
  "$trabajo/registro" "$trabajo/registro-pdf" "$trabajo/salida" "$trabajo/anonimo" \
  "$trabajo/spool-pdf" "$trabajo/gs" "$trabajo/zocalo" "$trabajo/cliente" "$trabajo/casa"
chmod 700 "$trabajo/zocalo" "$trabajo/cliente"
zocalo=$trabajo/zocalo/cups.sock

cat >"$raiz/cups-files.conf" <<EOF
ServerRoot $raiz
RequestRoot $trabajo/spool
TempDir $trabajo/spool/tmp
CacheDir $trabajo/cache
StateDir $trabajo/estado
ServerKeychain $raiz/ssl
AccessLog $trabajo/registro/access_log
ErrorLog $trabajo/registro/error_log
PageLog $trabajo/registro/page_log
Printcap $trabajo/printcap
User lp
Group lp
SystemGroup root
FileDevice No
EOF
# The socket alone: no network port, no browsing, no sharing.
cat >"$raiz/cupsd.conf" <<EOF
Listen $zocalo
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel info
DefaultPolicy marbel
<Policy marbel>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
# The queue's settings: everything it writes goes to the scratch folder.
cat >"$trabajo/cups-pdf.conf" <<EOF
Out $trabajo/salida
AnonDirName $trabajo/anonimo
Spool $trabajo/spool-pdf
Log $trabajo/registro-pdf
GSTmp $trabajo/gs
Grp root
LogType 3
EOF

unshare --mount --propagation private \
  sh -c 'mount --bind "$1" /etc/cups/cups-pdf.conf && exec "$2" -f -c "$3" -s "$4"' sh \
  "$trabajo/cups-pdf.conf" "$cupsd" "$raiz/cupsd.conf" "$raiz/cups-files.conf" \
  >"$trabajo/registro/cupsd.out" 2>&1 &
planificador=$!

# Every client of this test talks to the private scheduler only.
export CUPS_SERVER=$zocalo
export CUPS_SERVERROOT=$trabajo/cliente
export HOME=$trabajo/casa
unset LPDEST PRINTER CUPS_USER CUPS_ENCRYPTION
for _ in $(seq 1 100); do
  [ -S "$zocalo" ] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$planificador" 2>/dev/null || break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  cat "$trabajo/registro/cupsd.out"
  muestra_registros
  echo "FALLO: el planificador CUPS propio no ha arrancado" >&2
  exit 1
fi
echo "Planificador propio: $zocalo (proceso $planificador)"

# The support tool, on a copy of the program folder; without a default printer it refuses
# --impresora rather than writing a PDF somewhere.
cp -a "$programa" "$trabajo/marbel"
carpeta=$trabajo/marbel
solicitud=11111111H____A50A.doc
herramienta() { QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$trabajo/casa "$admin" --carpeta "$carpeta" "$@"; }
chmod 700 "$trabajo/casa"
if herramienta imprimir "$solicitud" --impresora >"$trabajo/sin.out" 2>"$trabajo/sin.err"; then
  falla "sin impresora predeterminada, imprimir --impresora debe fallar"
else
  comprueba "sin impresora predeterminada se dice y no se imprime nada" \
    grep -q "No hay ninguna impresora predeterminada" "$trabajo/sin.err"
fi
comprueba "sin impresora no se ha escrito ningún PDF" \
  test -z "$(find "$carpeta" "$trabajo/salida" -name '*.pdf')"
if herramienta imprimir "$solicitud" --impresora --pdf "$trabajo/x.pdf" 2>/dev/null; then
  falla "--impresora y --pdf a la vez deben ser un error de uso"
else
  comprueba "--impresora y --pdf a la vez: error de uso" test $? -eq 2
fi

lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
lpadmin -d PDF
lpstat -v >"$trabajo/colas"
cat "$trabajo/colas"
comprueba "el planificador propio tiene una sola cola, la de cups-pdf" \
  test "$(cat "$trabajo/colas")" = "device for PDF: cups-pdf:/"
comprueba "la impresora predeterminada es PDF" \
  test "$(lpstat -d)" = "system default destination: PDF"

# --- Printed through the queue --------------------------------------------------------------
comprueba "imprimir --impresora envía la solicitud a la impresora predeterminada" \
  herramienta imprimir "$solicitud" --impresora
for _ in $(seq 1 600); do
  [ -z "$(lpstat -o PDF 2>/dev/null)" ] && break
  sleep 0.2
done
comprueba "el trabajo ha terminado" test -z "$(lpstat -o PDF 2>/dev/null)"
lpstat -W completed -o PDF
mapfile -t escritos < <(find "$trabajo/salida" "$trabajo/anonimo" -type f -name '*.pdf')
if [ "${#escritos[@]}" -ne 1 ]; then
  muestra_registros
  falla "la cola debe escribir un PDF, y ha escrito ${#escritos[@]}"
  exit 1
fi
impreso=${escritos[0]}
echo "La cola ha escrito: $impreso"

# The same application printed straight to a PDF, for comparison.
comprueba "la misma solicitud en PDF" herramienta imprimir "$solicitud" --pdf "$trabajo/directo.pdf"
paginas() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
echo "Páginas: cola $(paginas "$impreso"), directo $(paginas "$trabajo/directo.pdf")"
comprueba "la cola ha impreso todas las hojas" test "$(paginas "$impreso")" = "$(paginas "$trabajo/directo.pdf")"

# Every barcode of the queue's PDF, as the printing tests read them, at 300 and at 200 dpi: the
# same symbols as the direct PDF's, but for the printing time.
sin_hora() { sed -E 's#[0-9]{2}/[0-9]{2}/[0-9]{4}[0-9]{2}:[0-9]{2}:[0-9]{2}#(impresa)#'; }
for ppp in 300 200; do
  "$codigos_pdf" "$impreso" "$ppp" >"$trabajo/cola.$ppp" 2>"$trabajo/codigos.err" ||
    falla "no se pueden leer los códigos del PDF de la cola a $ppp ppp: $(cat "$trabajo/codigos.err")"
  "$codigos_pdf" "$trabajo/directo.pdf" "$ppp" >"$trabajo/directo.$ppp" 2>/dev/null
  hojas=$(cut -f1 "$trabajo/cola.$ppp" | tr '\n' ' ')
  echo "A $ppp ppp, códigos en las páginas: $hojas"
  comprueba "a $ppp ppp: el código de la primera hoja, los de las dos de Vacantes y el de Resultas" \
    test "$hojas" = "1 4 5 6 "
  comprueba "a $ppp ppp: cada código lleva la hora de impresión" \
    test "$(grep -cE '[0-9]{2}/[0-9]{2}/[0-9]{4}[0-9]{2}:[0-9]{2}:[0-9]{2}' "$trabajo/cola.$ppp")" = 4
  comprueba "a $ppp ppp: los códigos de la cola son los del PDF directo" \
    diff <(sin_hora <"$trabajo/cola.$ppp") <(sin_hora <"$trabajo/directo.$ppp")
done
comprueba "la primera hoja lleva los datos de la solicitante" grep -q '^1	U11111111H.*|Roquetas de Mar|' "$trabajo/cola.300"

# The receiving office's reader: the same application (sheets, 38 fields, posts) from the queue's
# PDF, and from its sheets as a scanner at 200 dpi gives them, as from the direct PDF.
lee() { # FILE... > JSON
  herramienta leer "$@" 2>"$trabajo/leer.err" || true
  # Its notes, when it has any, are shown; the data decide.
  grep -v 'Syntax Warning' "$trabajo/leer.err" | sed 's/^/  leer: /' >&2 || true
  true
}
sin_momento() {
  sed -E 's/"(fecha|hora)": "[^"]*"/"\1": ""/; s/"fichero": "[^"]*", "pagina": [0-9]+/"fichero": ""/' "$1" |
    sed -E '/"problemas": \[\]/d; /"problemas": \[$/,/^ *\],?$/d'
}
lee "$impreso" >"$trabajo/cola.json"
lee "$trabajo/directo.pdf" >"$trabajo/directo.json"
mkdir "$trabajo/hojas"
pdftoppm -r 200 -gray -png "$impreso" "$trabajo/hojas/hoja" 2>"$trabajo/pdftoppm.err"
lee "$trabajo"/hojas/hoja-*.png >"$trabajo/hojas.json"
hojas=$(grep -o '{"hoja": "[PVR][0-9]*"' "$trabajo/cola.json" | cut -d'"' -f4 | tr '\n' ' ')
echo "leer: hojas $hojas"
comprueba "leer: la primera hoja, dos de Vacantes y una de Resultas" test "$hojas" = "P001 V001 V002 R001 "
cuenta() { grep -c "\"orden\": [0-9]*, \"codigo\": \"[0-9]*\", \"hoja\": \"$1" "$trabajo/cola.json" || true; }
comprueba "leer: las 40 Vacantes de la solicitud" test "$(cuenta V)" = 40
comprueba "leer: las 6 Resultas de la solicitud" test "$(cuenta R)" = 6
comprueba "leer: los datos de la solicitante" grep -q '"txtDNI": "11111111H"' "$trabajo/cola.json"
comprueba "leer: la cola da la misma solicitud que el PDF directo" \
  diff <(sin_momento "$trabajo/cola.json") <(sin_momento "$trabajo/directo.json")
comprueba "leer: las hojas a 200 ppp dan la misma solicitud" \
  diff <(sin_momento "$trabajo/hojas.json") <(sin_momento "$trabajo/cola.json")

[ "$fallos" -eq 0 ] || muestra_registros
TerminaComprobaciones "La solicitud impresa en la cola CUPS se lee entera"
