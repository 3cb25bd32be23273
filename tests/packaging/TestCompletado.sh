#!/usr/bin/env bash
# The completion of marbel-admin in bash, driven as bash drives it (COMP_WORDS, COMP_CWORD,
# COMP_LINE, COMP_POINT): every order, suborder and option that `marbel-admin --help` lists is
# offered where it goes; the catalog's tables and the saved applications come from the tool and
# the program folder that the line names; file names are offered where the order takes a file.
#
# Usage: TestCompletado.sh COMPLETION_SCRIPT MARBEL_ADMIN. Skipped (exit code 77) without
# bash-completion.
set -o pipefail

script=$(realpath "$1")
admin=$(realpath "$2")
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
  echo "SKIP: falta bash-completion ($bash_completion)"
  exit 77
fi
# shellcheck disable=SC1090
. "$bash_completion"
# shellcheck disable=SC1090
. "$script"

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
export HOME=$trabajo/casa XDG_RUNTIME_DIR=$trabajo/casa
mkdir -m 700 "$HOME"
# shellcheck source=tests/packaging/Comprobaciones.sh
. "$(dirname "${BASH_SOURCE[0]}")/Comprobaciones.sh"

# A program folder with two saved applications (and their lists, and a stray file), and a
# working folder with files of several kinds and a folder.
programa=$trabajo/programa
mkdir -p "$programa/ficheros/temp" "$trabajo/cwd/sub"
touch "$programa/ficheros/temp/"{11111111H____A50A.doc,11111111H____A50A.xml,22222222J____B60B.doc,notas.txt}
touch "$trabajo/cwd/"{salida.pdf,escaneo.png,notas.txt}
cd "$trabajo/cwd" || exit 1

# What bash offers for LINE with the cursor at its end, one a line, sorted.
completa() {
  local linea=$1
  COMP_LINE=$linea
  COMP_POINT=${#linea}
  read -ra COMP_WORDS <<<"$linea"
  [[ $linea == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _marbel_admin "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}
espera() { # DESCRIPTION LINE EXPECTED (one a line; "" for nothing)
  local obtenido
  obtenido=$(completa "$2")
  if [ "$obtenido" = "$3" ]; then
    echo "ok: $1"
  else
    falla "$1: «$2» completa
$obtenido
y debía completar
$3"
  fi
}
ofrece() { # LINE WORD: WORD is among what LINE completes to
  grep -qxF -- "$2" <<<"$(completa "$1")"
}

# --- Everything --help lists ----------------------------------------------------------------
formas=$("$admin" --help | sed -n 's/^  marbel-admin \[--carpeta DIR\] //p' | sed 's/   (.*//; s/ (.*//')
[ -n "$formas" ] || falla "marbel-admin --help no lista ninguna orden"
ordenes=$(awk '{ print $1 }' <<<"$formas" | sort -u)
espera "las órdenes son las de --help" "$admin " "$(printf '%s\nhelp\n' "$ordenes" | sort)"
while read -r forma; do
  # Without its bracketed options, a lower-case second word is a suborder; capitals are not.
  read -ra palabra <<<"$(sed 's/\[[^]]*\]//g' <<<"$forma")"
  orden=${palabra[0]}
  linea="$admin $orden "
  if [[ ${palabra[1]-} =~ ^[a-z]+$ ]]; then
    ofrece "$linea" "${palabra[1]}" || falla "«$orden» no ofrece su suborden ${palabra[1]}"
    linea+="${palabra[1]} "
  fi
  for opcion in $(grep -o -- '--[a-z0-9-]*' <<<"$forma" | grep -vx -- '--carpeta' | sort -u); do
    ofrece "$linea--" "$opcion" || falla "«$forma» no ofrece $opcion"
  done
done <<<"$formas"
echo "ok: cada suborden y opción de --help se ofrece ($(wc -l <<<"$formas") formas)"

# --- Words of the orders --------------------------------------------------------------------
espera "una orden a medio escribir" "$admin cat" "catalogo"
espera "las opciones generales" "$admin --" "$(printf '%s\n' --carpeta --help --version)"
espera "usuarios" "$admin usuarios " "$(printf '%s\n' alta baja listar)"
espera "registro: su suborden tras sus opciones" "$admin registro --base URL --puesto P " \
  "$(printf '%s\n' estado exportar leer)"
espera "registro exportar: sus opciones" "$admin registro exportar --" "$(printf '%s\n' --base --csv --json)"
espera "registro leer: PDF e imágenes" "$admin registro --puesto P leer " "$(printf '%s\n' escaneo.png salida.pdf sub)"
espera "nada que ofrecer para una dirección" "$admin registro --base " ""
espera "nada que ofrecer para un DNI nuevo" "$admin usuarios alta " ""
espera "nada que ofrecer para un número" "$admin catalogo generar DIR --plazas " ""
espera "las opciones de generar" "$admin catalogo generar DIR --" \
  "$(printf '%s\n' --cuerpos --localidades --plazas --sobrescribir)"

# The tables are the tool's own: those that "catalogo volcar" without a table names.
tablas=$("$admin" catalogo volcar 2>&1 | sed -n 's/^ *TABLA: //p' | tr -d ',' | tr ' ' '\n' | sed '/^$/d' | sort)
[ "$(wc -l <<<"$tablas")" -gt 10 ] || falla "la herramienta no nombra sus tablas"
espera "las tablas del catálogo" "$admin catalogo volcar " "$tablas"
espera "una tabla a medio escribir" "$admin catalogo volcar rsCu" "rsCuerpos"
espera "una sola tabla" "$admin catalogo volcar rsCuerpos " ""

# --- Saved applications of the folder the line names ----------------------------------------
dos=$(printf '%s\n' 11111111H____A50A.doc 22222222J____B60B.doc)
espera "imprimir: las solicitudes guardadas de --carpeta" "$admin --carpeta $programa imprimir " "$dos"
espera "--carpeta tras la orden también cuenta" "$admin imprimir --carpeta $programa " "$dos"
espera "--carpeta=DIR también cuenta" "$admin --carpeta=$programa solicitud volcar 2" "22222222J____B60B.doc"
espera "solicitudes: los DNI con solicitudes guardadas" "$admin --carpeta $programa solicitudes " \
  "$(printf '%s\n' 11111111H 22222222J)"
espera "imprimir: sus opciones" "$admin --carpeta $programa imprimir 11111111H____A50A.doc --" \
  "$(printf '%s\n' --borrador --impresora --pdf)"
espera "otra carpeta, otras solicitudes" "$admin --carpeta $trabajo/cwd imprimir " ""

# --- File names where a file goes ------------------------------------------------------------
espera "--pdf: ficheros PDF y carpetas" "$admin imprimir 11111111H____A50A.doc --pdf " "$(printf '%s\n' salida.pdf sub)"
espera "leer: PDF e imágenes, y carpetas" "$admin leer " "$(printf '%s\n' escaneo.png salida.pdf sub)"
espera "--carpeta: solo carpetas" "$admin --carpeta " "sub"
espera "cifrar: cualquier fichero" "$admin catalogo cifrar " "$(printf '%s\n' escaneo.png notas.txt salida.pdf sub)"

TerminaComprobaciones "El completado de marbel-admin ofrece lo que la herramienta admite"
