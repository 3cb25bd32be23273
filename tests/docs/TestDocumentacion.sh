#!/usr/bin/env bash
# The documents, checked against the program: every example they show is run, and what it prints
# must be what they say, so that a document cannot drift from the program it describes.
#
#   TestDocumentacion.sh MARBEL_ADMIN PROGRAM_DIR SOURCE_DIR
#
# An example is a fenced block whose info string is "console" in README.md or docs/*.md. Its
# lines that start with "$ " are commands; the lines after each, up to the next command or the
# end of the block, are what the command prints (standard output and standard error, in the
# order they come). In those lines:
#   - "…" stands for any text within a line (a date, a time, a path of the machine);
#   - a line holding only "…" stands for any number of lines (a long output cut short);
#   - blanks at the ends of lines and empty lines at the end do not count.
# "$ echo $?" shows the exit code of the command before it.
#
# Each block runs with bash in a machine of its own, made afresh for it in a scratch folder, as
# a person sees an installed Marbel:
#   /usr/lib/marbel/       the program folder (the program, MARBEL_ADMIN, PROGRAM_DIR's data,
#                          instalacion.ini), with /usr/bin/marbel and /usr/bin/marbel-admin on PATH
#   /var/lib/marbel/       the shared folder of usuarios.xml (empty: nobody has a password)
#   /home/ana/             HOME and the working folder: ~/.local/share/Marbel/ficheros/temp holds
#                          the sample application 11111111H____A50A of PROGRAM_DIR; ~/marbel is a
#                          copy of PROGRAM_DIR (a folder with everything, for --carpeta ~/marbel);
#                          ~/fuentes is SOURCE_DIR
# Those paths, written in a command, stand for the scratch machine's; in what is printed, the
# scratch machine's stand for those. No printer is reachable (CUPS_SERVER names no scheduler).
#
# A line "<!-- prueba: NOMBRE ... -->" just before a block prepares its machine first with each
# named step (Prepara_* below: a damaged list file, an application open elsewhere...).
#
# Besides the examples: every command of "marbel-admin --help" has one in the support guide, the
# guide shows the exit codes 0, 1 and 2, "marbel --help" and "--version" are shown, the
# developer guide's benchmark build line names every benchmark, every link between the documents
# leads somewhere, and README.md's text above its picture fits on one screen.
#
# Skipped (exit code 77) when the tool, the program folder or a command it needs is missing.
set -uo pipefail

omite() {
  echo "SKIP: $*"
  exit 77
}
[ $# -eq 3 ] || {
  echo "Uso: $0 MARBEL_ADMIN CARPETA_DEL_PROGRAMA CARPETA_DE_FUENTES" >&2
  exit 2
}
admin=$(realpath "$1" 2>/dev/null) || omite "no existe $1"
programa=$(realpath "$2" 2>/dev/null) || omite "no existe $2"
fuentes=$(realpath "$3")
[ -x "$admin" ] || omite "no existe la herramienta $admin"
[ -x "$programa/marbel" ] && [ -f "$programa/conf.xml" ] || omite "$programa no es una carpeta del programa"
[ -f "$programa/ficheros/temp/11111111H____A50A.doc" ] || omite "falta la solicitud de ejemplo en $programa"
for herramienta in awk flock pdftoppm sha256sum tar timeout; do
  command -v "$herramienta" >/dev/null || omite "falta $herramienta"
done
. "$fuentes/tests/packaging/Comprobaciones.sh"

documentos=("$fuentes/README.md" "$fuentes"/docs/*.md)
guia_soporte="$fuentes/docs/guia-soporte.md"
guia_desarrollo="$fuentes/docs/guia-desarrollo.md"

trabajo=$(mktemp -d)
fondo=() # processes that a preparation leaves running (a lock held), ended with their block
# A background process and everything it started (its process group, when it leads one).
acaba() { kill -- "-$1" 2>/dev/null || kill "$1" 2>/dev/null; }
termina() {
  for p in "${fondo[@]}"; do acaba "$p"; done
  rm -rf "$trabajo"
}
trap termina EXIT

# A second name for a big file (the executables) where the file system allows it; a copy otherwise.
enlaza() { ln "$1" "$2" 2>/dev/null || cp "$1" "$2"; }

# The program folder as installed, once: what the blocks run never writes there.
raiz="$trabajo/raiz"
instalada="$raiz/usr/lib/marbel"
mkdir -p "$instalada/ficheros" "$raiz/usr/bin"
enlaza "$programa/marbel" "$instalada/marbel"
enlaza "$admin" "$instalada/marbel-admin"
cp "$programa/conf.xml" "$programa/Manual de Usuario.doc" "$instalada/"
(cd "$programa/ficheros" && cp -r F[0-9][0-9][0-9][0-9].enc FicheroTexto.txt plantillas.xml DOT_* "$instalada/ficheros/")
printf '[General]\nCarpetaUsuarios=../../../var/lib/marbel\n' >"$instalada/instalacion.ini"
ln -s ../lib/marbel/marbel "$raiz/usr/bin/marbel"
ln -s ../lib/marbel/marbel-admin "$raiz/usr/bin/marbel-admin"
inicio="$raiz/home/ana"
datos="$inicio/.local/share/Marbel"
temp="$datos/ficheros/temp"

# The parts of the machine that the examples change, as they were before any.
PreparaMaquina() {
  for p in "${fondo[@]}"; do acaba "$p"; done
  fondo=()
  rm -rf "$raiz/var" "$raiz/home" "$raiz/run"
  mkdir -p "$raiz/var/lib/marbel" "$temp" "$inicio/marbel/ficheros"
  mkdir -m 700 "$raiz/run"
  cp "$programa/ficheros/temp/11111111H____A50A.doc" "$programa/ficheros/temp/11111111H____A50A.xml" "$temp/"
  local f
  for f in "$programa"/*; do
    case "$(basename "$f")" in
      marbel | marbel-admin) enlaza "$f" "$inicio/marbel/$(basename "$f")" ;;
      ficheros) ;;
      *) cp -r "$f" "$inicio/marbel/" ;;
    esac
  done
  cp -r "$programa/ficheros/." "$inicio/marbel/ficheros/"
  ln -s "$fuentes" "$inicio/fuentes"
}

# Preparations a block may ask for ------------------------------------------------------------
solicitud=11111111H____A50A

# The list file cut short, as a disk that filled up or a copy interrupted leaves it.
Prepara_listas_danadas() {
  head -c 500 "$temp/$solicitud.xml" >"$temp/x" && mv "$temp/x" "$temp/$solicitud.xml"
}
# The list file of another save than the document's.
Prepara_par_mezclado() {
  sed -i 's/Guardado="[^"]*"/Guardado="20260101120000-1"/' "$temp/$solicitud.xml"
}
# A save killed after writing the new list file and before the document: the old one kept aside.
Prepara_guardado_interrumpido() {
  cp "$temp/$solicitud.xml" "$temp/.$solicitud.xml.anterior"
  sed -i 's/Guardado="[^"]*"/Guardado="20260101120000-1"/' "$temp/$solicitud.xml"
}
# The application open in a window of Marbel: its lock held by another process.
Prepara_abierta_en_otra_ventana() {
  local cerrojo="$temp/.$solicitud.bloqueo"
  printf 'Marbel, proceso 4242 en pc-ana\n' >"$cerrojo"
  # In a process group of its own, ended whole with its block: flock runs its command in a child,
  # which killing flock alone would leave holding the lock (and the test's output) for 10 minutes.
  setsid flock -n "$cerrojo" -c "touch '$trabajo/tomado'; exec sleep 600" </dev/null >/dev/null 2>&1 &
  fondo+=($!)
  local i
  for i in $(seq 1 100); do
    [ -f "$trabajo/tomado" ] && break
    sleep 0.1
  done
  rm -f "$trabajo/tomado"
}
# The application of 11111111H under the name of another NIF.
Prepara_de_otro_nif() {
  mv "$temp/$solicitud.doc" "$temp/22222222J____A50A.doc"
  mv "$temp/$solicitud.xml" "$temp/22222222J____A50A.xml"
}
# A user file that cannot be read.
Prepara_usuarios_danado() {
  printf '<Usuarios><Usuario>\n' >"$raiz/var/lib/marbel/usuarios.xml"
}
# The application without posts (its lists emptied, the save mark kept): incomplete.
Prepara_sin_plazas() {
  LC_ALL=C sed -i -e "s|<Vacantes>.*</Vacantes>|<Vacantes></Vacantes>|" \
    -e "s|<Resultas>.*</Resultas>|<Resultas></Resultas>|" "$temp/$solicitud.xml"
}
# Two printings of the sample application, a second apart, scanned at 200 dpi as pages
# ~/lote1/hoja-N.png (the first, without its page of V001) and ~/lote2/hoja-N.png (the second).
Prepara_impresa_dos_veces() {
  local n
  for n in 1 2; do
    [ "$n" = 2 ] && sleep 1.1
    HOME="$inicio" XDG_RUNTIME_DIR="$raiz/run" "$instalada/marbel-admin" imprimir "$solicitud.doc" \
      --pdf "$trabajo/impresion$n.pdf" >/dev/null 2>&1 || falla "no se imprime la solicitud de ejemplo"
    mkdir -p "$inicio/lote$n"
    pdftoppm -r 200 -png "$trabajo/impresion$n.pdf" "$inicio/lote$n/hoja"
  done
  # The page whose barcode is V001: the fourth of the printed sample.
  rm -f "$inicio/lote1/hoja-4.png"
}

# Extraction -------------------------------------------------------------------------------------
# Each block becomes a folder: "preparar" (the steps asked for), "lugar" (file and line), and for
# each command K the files orden.K and esperado.K.
re_inicio='^```console[[:space:]]*$'
re_fin='^```[[:space:]]*$'
re_prueba='^<!-- prueba: (.*) -->$'
bloques="$trabajo/bloques"
mkdir -p "$bloques"
nbloques=0
for doc in "${documentos[@]}"; do
  [ -f "$doc" ] || continue
  nombre_doc=${doc#"$fuentes"/}
  dentro=0
  preparar=""
  anterior=""
  numero=0
  k=0
  while IFS= read -r linea || [ -n "$linea" ]; do
    numero=$((numero + 1))
    if [ $dentro -eq 0 ]; then
      if [[ "$linea" =~ $re_inicio ]]; then
        dentro=1
        nbloques=$((nbloques + 1))
        bloque="$bloques/$nbloques"
        mkdir -p "$bloque"
        echo "$nombre_doc:$numero" >"$bloque/lugar"
        if [[ "$anterior" =~ $re_prueba ]]; then preparar=${BASH_REMATCH[1]}; else preparar=""; fi
        echo "$preparar" >"$bloque/preparar"
        k=0
      elif [[ "$linea" =~ [^[:space:]] ]]; then
        anterior=$linea
      fi
      continue
    fi
    if [[ "$linea" =~ $re_fin ]]; then
      dentro=0
      echo $k >"$bloque/n"
      anterior=""
      continue
    fi
    if [[ "$linea" == '$ '* ]]; then
      k=$((k + 1))
      printf '%s\n' "${linea#'$ '}" >"$bloque/orden.$k"
      : >"$bloque/esperado.$k"
    elif [ $k -gt 0 ]; then
      printf '%s\n' "$linea" >>"$bloque/esperado.$k"
    else
      falla "$nombre_doc:$numero: una línea antes de la primera orden del bloque"
    fi
  done <"$doc"
  [ $dentro -eq 0 ] || falla "$nombre_doc: un bloque «console» sin cerrar"
done
comprueba "hay ejemplos que comprobar en los documentos ($nbloques bloques)" [ "$nbloques" -gt 10 ]

# Whether the lines of `actual` are those of `esperado`, with "…" as described above.
coincide() { # ESPERADO ACTUAL
  LC_ALL=C awk -v esperado="$1" '
    function recorta(s) { sub(/[ \t\r]+$/, "", s); return s }
    function linea_coincide(linea, patron,   n, partes, k, pos, resto, ultima) {
      n = split(patron, partes, "…")
      if (n == 1) return linea == patron
      if (substr(linea, 1, length(partes[1])) != partes[1]) return 0
      resto = substr(linea, length(partes[1]) + 1)
      for (k = 2; k < n; k++) {
        pos = index(resto, partes[k])
        if (pos == 0) return 0
        resto = substr(resto, pos + length(partes[k]))
      }
      ultima = partes[n]
      return length(resto) >= length(ultima) && substr(resto, length(resto) - length(ultima) + 1) == ultima
    }
    function desde(i, j,   r) {
      if ((i, j) in hecho) return hecho[i, j]
      if (i > ne) r = (j > na)
      else if (esp[i] == "…") r = desde(i + 1, j) || (j <= na && desde(i, j + 1))
      else r = (j <= na && linea_coincide(act[j], esp[i]) && desde(i + 1, j + 1))
      hecho[i, j] = r
      return r
    }
    BEGIN {
      while ((getline l < esperado) > 0) esp[++ne] = recorta(l)
      while (ne > 0 && esp[ne] == "") ne--
    }
    { act[++na] = recorta($0) }
    END {
      while (na > 0 && act[na] == "") na--
      exit desde(1, 1) ? 0 : 1
    }' "$2"
}

# Running --------------------------------------------------------------------------------------
# A path of the documents' machine, in a command, is the scratch machine's.
traduce_orden() {
  local o=$1 p
  for p in /usr/lib/marbel /usr/bin/marbel /var/lib/marbel /home/ana; do
    o=${o//"$p"/"$raiz$p"}
  done
  printf '%s' "$o"
}

for ((b = 1; b <= nbloques; b++)); do
  bloque="$bloques/$b"
  lugar=$(cat "$bloque/lugar")
  PreparaMaquina
  for paso in $(cat "$bloque/preparar"); do
    funcion="Prepara_${paso//-/_}"
    if declare -F "$funcion" >/dev/null; then
      "$funcion"
    else
      falla "$lugar: no hay ninguna preparación «$paso»"
    fi
  done
  # One shell for the whole block, so that a variable exported or a folder changed holds for the
  # commands after it, and "echo $?" sees the command before it.
  guion="$bloque/guion.sh"
  {
    echo 'cd "$HOME"'
    for ((k = 1; k <= $(cat "$bloque/n"); k++)); do
      orden="$bloque/orden.$k"
      printf '{ %s\n} >"%s" 2>&1\n' "$(traduce_orden "$(cat "$orden")")" "$bloque/salida.$k"
    done
  } >"$guion"
  env -i PATH="$raiz/usr/bin:/usr/local/bin:/usr/bin:/bin" HOME="$inicio" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    USER=ana LOGNAME=ana XDG_RUNTIME_DIR="$raiz/run" QT_QPA_PLATFORM=offscreen \
    CUPS_SERVER="$trabajo/sin-impresoras.sock" TZ=Europe/Madrid \
    timeout 300 bash "$guion" </dev/null >"$bloque/guion.log" 2>&1
  for ((k = 1; k <= $(cat "$bloque/n"); k++)); do
    orden="$bloque/orden.$k"
    salida="$bloque/salida.$k"
    [ -f "$salida" ] || : >"$salida"
    # What the scratch machine printed, in the documents' paths.
    sed -i "s|$raiz||g" "$salida"
    if coincide "$bloque/esperado.$k" "$salida"; then
      echo "ok: $lugar: \$ $(cat "$orden")"
    else
      falla "$lugar: \$ $(cat "$orden")"
      {
        echo "--- lo que dice el documento"
        cat "$bloque/esperado.$k"
        echo "--- lo que imprime"
        cat "$salida"
        echo "---"
      } >&2
    fi
  done
  if [ -s "$bloque/guion.log" ]; then
    falla "$lugar: el bloque ha escrito fuera de sus órdenes"
    cat "$bloque/guion.log" >&2
  fi
done

# What the examples must cover ---------------------------------------------------------------
# The command lines the support guide runs.
ordenes_guia=$(awk '/^```console[[:space:]]*$/ { d = 1; next } /^```/ { d = 0 } d && /^\$ / { print }' "$guia_soporte")
# Every command form of the tool's usage: its words in small letters, up to its description.
while IFS= read -r uso; do
  palabras=()
  read -ra trozos <<<"$uso"
  for w in "${trozos[@]}"; do
    [[ "$w" == "("* ]] && break
    [[ "$w" =~ ^[a-z]+$ ]] && palabras+=("$w")
  done
  [ ${#palabras[@]} -gt 0 ] || continue
  patron="marbel-admin"
  for w in "${palabras[@]}"; do patron+="( [^ ]+)* $w"; done
  comprueba "la guía de soporte tiene un ejemplo de «marbel-admin ${palabras[*]}»" \
    grep -Eq "$patron( |\$)" <<<"$ordenes_guia"
done < <("$admin" --help | sed -n 's/^  marbel-admin \[--carpeta DIR\] //p')

for codigo in 0 1 2; do
  comprueba "la guía de soporte muestra el código de salida $codigo" \
    awk -v c="$codigo" 'previa == "$ echo $?" && $0 == c { hay = 1 } { previa = $0 } END { exit !hay }' "$guia_soporte"
done
for opcion in --help --version; do
  comprueba "los documentos muestran «marbel $opcion»" grep -qx "\\\$ marbel $opcion" "${documentos[@]}"
done

# The benchmark build line names every benchmark there is.
linea_bench=$(grep -E -- '--target( bench_[a-z0-9_]+)+' "$guia_desarrollo" | head -1)
for fuente in "$fuentes"/bench/bench_*.cpp; do
  nombre=$(basename "$fuente" .cpp)
  comprueba "la línea de compilación de las medidas nombra $nombre" grep -qw -- "$nombre" <<<"$linea_bench"
done

# Every relative link of a document leads to a file or folder of the sources.
for doc in "${documentos[@]}"; do
  while IFS= read -r destino; do
    destino=${destino%%#*}
    [ -n "$destino" ] || continue
    comprueba "${doc#"$fuentes"/}: el enlace a $destino lleva a algo" \
      test -e "$(dirname "$doc")/$destino"
  done < <(grep -oE '\]\([^)#:]+(#[^)]*)?\)' "$doc" | sed -E 's/^\]\(//; s/\)$//')
done

# README.md: what stands above its picture fits on one screen.
lineas_antes=$(awk '/^!\[/ { print NR - 1; exit }' "$fuentes/README.md")
comprueba "README.md tiene una imagen, con a lo sumo 30 líneas antes (tiene ${lineas_antes:-ninguna})" \
  test -n "$lineas_antes" -a "${lineas_antes:-99}" -le 30

TerminaComprobaciones "Los documentos dicen lo que hace el programa."
