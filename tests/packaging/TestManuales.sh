#!/usr/bin/env bash
# The manual pages marbel(1) and marbel-admin(1) as the build makes them: they render without a
# groff warning, say every order, suborder and option that each executable's --help lists (so
# that a new option cannot go unwritten), the exit codes, the files and MARBEL_VERSION_WORD; they
# carry the program's version; they are compressed as Debian wants (gzip -9n: no name, no time).
# Also: `marbel --help` and `marbel --version` print and end with 0 without a screen.
#
# Usage: TestManuales.sh PAGES_DIR MARBEL MARBEL_ADMIN (PAGES_DIR: where the build leaves
# marbel.1.gz and marbel-admin.1.gz). Skipped (exit code 77) without man (man-db).
set -o pipefail

paginas=$(realpath "$1")
marbel=$(realpath "$2")
admin=$(realpath "$3")
command -v man >/dev/null || {
  echo "SKIP: falta man (paquete man-db)"
  exit 77
}
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
export HOME=$trabajo XDG_RUNTIME_DIR=$trabajo
chmod 700 "$trabajo"
# shellcheck source=tests/packaging/Comprobaciones.sh
. "$(dirname "${BASH_SOURCE[0]}")/Comprobaciones.sh"

# --- marbel --help / --version, with no screen at all -----------------------------------------
sin_pantalla() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
sin_pantalla "$marbel" --help >"$trabajo/ayuda" 2>"$trabajo/ayuda.err"
comprueba "marbel --help termina con 0 sin pantalla" test $? -eq 0
comprueba "marbel --help muestra el uso" grep -q '^Uso: marbel \[--carpeta DIR\] \[--pdf FICHERO\]' "$trabajo/ayuda"
comprueba "marbel --help nombra MARBEL_VERSION_WORD" grep -q MARBEL_VERSION_WORD "$trabajo/ayuda"
version=$(sin_pantalla "$marbel" --version)
comprueba "marbel --version termina con 0 sin pantalla" test $? -eq 0
comprueba "marbel --version dice su versión" grep -qE '^marbel [0-9]+\.[0-9]+\.[0-9]+$' <<<"$version"
version=${version#marbel }
sin_pantalla "$marbel" --opcion-que-no-existe >/dev/null 2>"$trabajo/mal.err"
comprueba "marbel con una opción desconocida termina con 2" test $? -eq 2
comprueba "y dice cuál" grep -q 'opcion-que-no-existe' "$trabajo/mal.err"
sin_pantalla "$marbel" --carpeta "$trabajo/no-existe" >/dev/null 2>"$trabajo/mal.err"
comprueba "marbel con una carpeta que no existe termina con 2" test $? -eq 2

# --- The pages --------------------------------------------------------------------------------
for pagina in marbel marbel-admin; do
  fichero=$paginas/$pagina.1.gz
  if [ ! -f "$fichero" ]; then
    falla "falta $fichero (lo hace la compilación)"
    continue
  fi
  # gzip's header: flags without FNAME (bit 3), a zero time, extra flags 2 (-9).
  read -r _ _ _ flg t1 t2 t3 t4 xfl < <(od -An -tu1 -N9 "$fichero")
  comprueba "$pagina.1.gz: gzip -9n" test $((flg & 8)) -eq 0 -a "$t1$t2$t3$t4" = 0000 -a "$xfl" = 2
  MANWIDTH=200 man --warnings -E UTF-8 -l "$fichero" >"$trabajo/$pagina.txt" 2>"$trabajo/$pagina.err"
  comprueba "$pagina(1) se lee sin avisos de groff" test ! -s "$trabajo/$pagina.err"
  cat "$trabajo/$pagina.err"
  texto=$trabajo/$pagina.txt
  comprueba "$pagina(1) lleva la versión $version" grep -q "Marbel $version" "$texto"
  for seccion in NOMBRE SINOPSIS DESCRIPCIÓN OPCIONES "ESTADO DE SALIDA" ENTORNO FICHEROS EJEMPLOS; do
    comprueba "$pagina(1): sección $seccion" grep -qx "$seccion" "$texto"
  done
  for codigo in 0 1 2; do
    comprueba "$pagina(1): código de salida $codigo" grep -qE "^ +$codigo +[[:upper:]]" "$texto"
  done
  comprueba "$pagina(1): MARBEL_VERSION_WORD" grep -q MARBEL_VERSION_WORD "$texto"
  comprueba "$pagina(1): /var/lib/marbel/usuarios.xml" grep -q /var/lib/marbel/usuarios.xml "$texto"
done

# Every option of marbel --help is written in marbel(1).
for opcion in $(grep -oE -- '(^| )--?[a-z][a-z-]*' "$trabajo/ayuda" | tr -d ' ' | sort -u); do
  comprueba "marbel(1) explica $opcion" grep -qE -- "(^| )$opcion( |,|=|$)" "$trabajo/marbel.txt"
done

# Every command form of marbel-admin --help: its order with its suborder as a heading of
# marbel-admin(1), and each of its options.
formas=$("$admin" --help | sed -n 's/^  marbel-admin \[--carpeta DIR\] //p' | sed 's/   (.*//; s/ (.*//')
[ "$(wc -l <<<"$formas")" -gt 10 ] || falla "marbel-admin --help no lista sus órdenes"
while read -r forma; do
  # Without its bracketed options, a lower-case second word is a suborder.
  read -ra palabra <<<"$(sed 's/\[[^]]*\]//g' <<<"$forma")"
  orden=${palabra[0]}
  sub=""
  [[ ${palabra[1]-} =~ ^[a-z]+$ ]] && sub=${palabra[1]}
  # An order's entry starts its line, seven blanks in, and names its suborder.
  grep -E "^       $orden( |$)" "$trabajo/marbel-admin.txt" | grep -E "(^| )$sub( |$)" >"$trabajo/entrada"
  if [ ! -s "$trabajo/entrada" ]; then
    falla "marbel-admin(1) no explica «$orden $sub»"
    continue
  fi
  for opcion in $(grep -o -- '--[a-z0-9-]*' <<<"$forma" | sort -u); do
    grep -qE -- "$opcion( |$|\]|\|)" "$trabajo/entrada" || falla "marbel-admin(1) no pone $opcion en «$orden $sub»"
  done
done <<<"$formas"
echo "ok: marbel-admin(1) explica las $(wc -l <<<"$formas") formas de orden de --help"
# Justified lines put more than one blank between words.
comprueba "marbel-admin(1): leer --help" grep -q 'marbel-admin leer --help' <(tr -s ' ' <"$trabajo/marbel-admin.txt")

TerminaComprobaciones "Las páginas de manual dicen lo que hacen marbel y marbel-admin"
