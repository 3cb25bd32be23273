#!/usr/bin/env bash
# The Debian package, as a machine's administrator and its users meet it: built by CPack from the
# build tree, installed with dpkg into a scratch root (its maintainer scripts run there through
# DPKG_ROOT), used by unprivileged people through the installed marbel-admin, upgraded with a new
# year's catalog, removed and purged. Checks that the program folder is never written, that each
# person's work lands in their own data folder, that the user file is shared and survives upgrade,
# removal and purge.
#
# Usage: TestPaquete.sh BUILD_DIR SOURCE_DIR. Needs root (dpkg, other users' ids): skipped
# otherwise, with exit code 77.
set -euo pipefail

construccion=$(realpath "$1")
fuentes=$(realpath "$2")

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: hace falta ser root para instalar el paquete y actuar como otros usuarios"
  exit 77
fi
for herramienta in cpack dpkg dpkg-deb dpkg-shlibdeps setpriv groupadd; do
  if ! command -v "$herramienta" >/dev/null; then
    echo "SKIP: falta $herramienta"
    exit 77
  fi
done

# A container may run as root without the right to take other users' ids.
if ! setpriv --reuid=64101 --regid=64101 --clear-groups true 2>/dev/null; then
  echo "SKIP: no se puede actuar como otro usuario (setpriv)"
  exit 77
fi

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
chmod 755 "$trabajo"
# shellcheck source=tests/packaging/Comprobaciones.sh
. "$(dirname "${BASH_SOURCE[0]}")/Comprobaciones.sh"

# --- The package -----------------------------------------------------------------------------
cpack -G DEB --config "$construccion/CPackConfig.cmake" -B "$trabajo/paquete" >"$trabajo/cpack.log" 2>&1 ||
  { cat "$trabajo/cpack.log"; falla "cpack"; exit 1; }
deb=$(ls "$trabajo"/paquete/marbel_*.deb)
echo "Paquete: $(basename "$deb")"

# Each entry's name (and a link's target), without the listing's first five columns.
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|; s|/$||' >"$trabajo/lista"
echo "--- Ficheros del paquete"
cat "$trabajo/lista"
contiene() { grep -qxF -- "$1" "$trabajo/lista"; }
for f in /usr/lib/marbel/marbel /usr/lib/marbel/marbel-admin /usr/lib/marbel/conf.xml \
  "/usr/lib/marbel/Manual de Usuario.doc -> ../../share/help/es/marbel/Manual de Usuario.doc" \
  "/usr/share/help/es/marbel/Manual de Usuario.doc" /usr/lib/marbel/instalacion.ini \
  /usr/lib/marbel/ficheros/FicheroTexto.txt /usr/lib/marbel/ficheros/plantillas.xml \
  /usr/lib/marbel/ficheros/DOT_00000/PlantillaW97.dot /usr/lib/marbel/ficheros/DOT_11111/PlantillaWXP.dot \
  /usr/share/applications/marbel.desktop /usr/share/icons/hicolor/scalable/apps/marbel.svg \
  /usr/share/metainfo/org.example.marbel.metainfo.xml \
  /usr/share/man/man1/marbel.1.gz /usr/share/man/man1/marbel-admin.1.gz \
  /usr/share/bash-completion/completions/marbel-admin \
  /usr/share/doc/marbel/copyright /usr/share/doc/marbel/changelog.Debian.gz \
  /usr/share/lintian/overrides/marbel \
  "/usr/bin/marbel -> ../lib/marbel/marbel" "/usr/bin/marbel-admin -> ../lib/marbel/marbel-admin"; do
  comprueba "el paquete lleva $f" contiene "$f"
done
for n in $(seq -w 1 16); do
  comprueba "el paquete lleva F00$n.enc" contiene "/usr/lib/marbel/ficheros/F00$n.enc"
done
# Nothing that belongs to people: no users' file, no saved application, no working file.
comprueba "el paquete no lleva datos de nadie" \
  bash -c "! grep -E 'usuarios\.xml|/temp/|temp\.tmp|traza\.txt|11111111H' '$trabajo/lista'"

depende=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depende"
for paquete in libqt6widgets6 libqt6printsupport6 libqt6gui6 libqt6core6 libpugixml1v5 libzip4 \
  libzxing libpoppler-qt6 libzint qt6-qpa-plugins adduser passwd; do
  comprueba "depende de $paquete" grep -q "$paquete" <<<"$depende"
done
# lintian, with its informational and pedantic tags: not one may show (the tags that do not apply
# are overridden in the package, each with its reason).
if command -v lintian >/dev/null; then
  lintian --display-info --pedantic "$deb" >"$trabajo/lintian" 2>"$trabajo/lintian.err"
  echo "--- lintian"
  cat "$trabajo/lintian"
  comprueba "lintian no dice nada del paquete" test ! -s "$trabajo/lintian"
  comprueba "lintian ha examinado el paquete" \
    bash -c "! grep -v 'running with root privileges' '$trabajo/lintian.err' | grep -q ."
else
  falla "falta lintian (scripts/deps.sh lo instala)"
fi
# A Debian revision, and the changelog's latest entry is this version.
version_deb=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/marbel/changelog.Debian.gz | gzip -dc >"$trabajo/changelog"
comprueba "versión con revisión Debian ($version_deb)" grep -qE '^[0-9]+(\.[0-9]+)*-[0-9]+$' <<<"$version_deb"
comprueba "el changelog empieza por esta versión" grep -q "^marbel ($version_deb) " "$trabajo/changelog"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/marbel/copyright >"$trabajo/copyright"
comprueba "copyright en formato legible por máquina, GPL-3+" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$trabajo/copyright"
comprueba "copyright: la licencia del proyecto" grep -qx 'License: GPL-3+' "$trabajo/copyright"
dpkg-deb -e "$deb" "$trabajo/control"
comprueba "el paquete prepara y respeta la carpeta compartida" test -x "$trabajo/control/postinst" -a -x "$trabajo/control/postrm"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/marbel.desktop >"$trabajo/marbel.desktop"
comprueba "desktop: nombre en español" grep -qx 'Name=Marbel — Solicitud del concurso' "$trabajo/marbel.desktop"
comprueba "desktop: orden en la ruta instalada" grep -qx 'Exec=/usr/bin/marbel' "$trabajo/marbel.desktop"

# --- Installed into a scratch root ----------------------------------------------------------
raiz=$trabajo/raiz
mkdir -p "$raiz/var/lib/dpkg/info" "$raiz/var/lib/dpkg/updates" "$raiz/var/log" "$raiz/etc"
touch "$raiz/var/lib/dpkg/status" "$raiz/var/lib/dpkg/available"
# The root's own account files: the package's group is made there, not on this machine.
for f in passwd group shadow gshadow login.defs; do
  [ -e "/etc/$f" ] && cp -p "/etc/$f" "$raiz/etc/$f"
done
grupo_antes=$(getent group marbel || true)
instala() { # DEB
  dpkg --root="$raiz" --force-depends --force-script-chrootless --force-not-root -i "$1" \
    >>"$trabajo/dpkg.log" 2>&1 || { cat "$trabajo/dpkg.log"; return 1; }
}
comprueba "dpkg instala el paquete en la raíz de prueba" instala "$deb"

gid=$(awk -F: '$1 == "marbel" { print $3 }' "$raiz/etc/group")
comprueba "el grupo marbel existe en la raíz" test -n "$gid"
comprueba "este equipo no ha ganado un grupo" test "$(getent group marbel || true)" = "$grupo_antes"
compartida=$raiz/var/lib/marbel
comprueba "carpeta compartida: root, grupo marbel, 2775" \
  test "$(stat -c '%u %g %a' "$compartida")" = "0 $gid 2775"

# What the desktop and the system find of the installed package.
comprueba "el manual de usuario se abre desde la carpeta del programa" \
  test -f "$raiz/usr/lib/marbel/Manual de Usuario.doc" -a -s "$raiz/usr/lib/marbel/Manual de Usuario.doc"
metainfo=$raiz/usr/share/metainfo/org.example.marbel.metainfo.xml
if command -v appstreamcli >/dev/null; then
  comprueba "AppStream: appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
else
  falla "falta appstreamcli (paquete appstream; scripts/deps.sh lo instala)"
fi
lanzador=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
comprueba "AppStream: lanza la entrada de escritorio instalada ($lanzador)" \
  test -n "$lanzador" -a -f "$raiz/usr/share/applications/$lanzador"
comprueba "AppStream: la versión del paquete" grep -q "<release version=\"${version_deb%-*}\"" "$metainfo"
# man -k finds both pages once mandb has indexed them (here into a cache of this test's own).
mkdir -p "$trabajo/man-cache"
printf 'MANDATORY_MANPATH %s\nMANDB_MAP %s %s\n' "$raiz/usr/share/man" "$raiz/usr/share/man" "$trabajo/man-cache" \
  >"$trabajo/man.conf"
if command -v mandb >/dev/null; then
  mandb -C "$trabajo/man.conf" -q "$raiz/usr/share/man"
  MANPATH=$raiz/usr/share/man man -C "$trabajo/man.conf" -k marbel >"$trabajo/apropos" || true
  cat "$trabajo/apropos"
  comprueba "man -k marbel: marbel(1)" grep -q '^marbel (1) ' "$trabajo/apropos"
  comprueba "man -k marbel: marbel-admin(1)" grep -q '^marbel-admin (1) ' "$trabajo/apropos"
else
  falla "falta mandb (paquete man-db)"
fi
if [ -r /usr/share/bash-completion/bash_completion ]; then
  comprueba "bash completa marbel-admin con el fichero instalado" \
    bash -c '. /usr/share/bash-completion/bash_completion; . "$1"; complete -p marbel-admin | grep -q _marbel_admin' \
    sh "$raiz/usr/share/bash-completion/completions/marbel-admin"
fi

# The whole installed tree, to compare after people have used the program.
foto() { (cd "$raiz" && find usr -exec stat -c '%n %s %Y %a %U' {} + | sort) >"$1"; }
foto "$trabajo/antes"

# --- Used by people -------------------------------------------------------------------------
# Ana and Benito are members of the group marbel; Carmen is not.
declare -A uid=([ana]=64101 [benito]=64102 [carmen]=64103)
for persona in ana benito carmen; do
  mkdir -p "$trabajo/casa/$persona"
  chown "${uid[$persona]}:${uid[$persona]}" "$trabajo/casa/$persona"
done
chmod 755 "$trabajo/casa"
como() { # PERSON COMMAND...: the installed tool run by that person, in their own session
  local persona=$1
  shift
  local grupos=--clear-groups
  [ "$persona" != carmen ] && grupos=--groups=$gid
  (cd "$trabajo/casa/$persona" &&
    setpriv --reuid="${uid[$persona]}" --regid="${uid[$persona]}" "$grupos" \
      env -i PATH="$raiz/usr/bin:/usr/bin:/bin" HOME="$trabajo/casa/$persona" TMPDIR="$trabajo/casa/$persona" \
      LANG=C.UTF-8 \
      QT_QPA_PLATFORM=offscreen "$@")
}
alta() { printf '%s\n%s\n' "$2" "$2" | como "$1" marbel-admin usuarios alta "$3"; }
datos_de() { echo "$trabajo/casa/$1/.local/share/Marbel"; }

como ana marbel-admin carpetas >"$trabajo/carpetas"
cat "$trabajo/carpetas"
comprueba "instalado: el programa en la carpeta instalada" \
  grep -qxF "Programa (catálogo, plantillas, conf.xml, manual): $raiz/usr/lib/marbel" "$trabajo/carpetas"
comprueba "instalado: los datos en la carpeta de la persona" \
  grep -qxF "Datos (solicitudes guardadas, ficheros de trabajo del catálogo, traza.txt): $(datos_de ana)" "$trabajo/carpetas"
comprueba "instalado: usuarios.xml en la carpeta compartida" \
  grep -qxF "Usuarios (usuarios.xml): $compartida" "$trabajo/carpetas"

# The whole catalog is loaded, as the loading form does, and the bodies shown.
hay_cuerpo() { como ana marbel-admin catalogo volcar rsCuerpos | grep -q "^$1"$'\t'; }
comprueba "Ana carga el catálogo entero" hay_cuerpo A5
comprueba "la carpeta de datos es de Ana y solo de Ana" \
  test "$(stat -c %u:%a "$(datos_de ana)/ficheros")" = "${uid[ana]}:700"
comprueba "no queda ningún fichero de trabajo del catálogo" \
  test -z "$(find "$(datos_de ana)/ficheros" -maxdepth 1 -name 'temp*.tmp')"
comprueba "Ana se da de alta" alta ana 'Clave-de-Ana1' 11111111H
comprueba "Benito se da de alta en el mismo fichero" alta benito 'Clave-de-Benito2' 22222222J
comprueba "usuarios.xml tiene a los dos" test "$(como carmen marbel-admin usuarios listar)" = 2
comprueba "usuarios.xml es del grupo marbel" test "$(stat -c %g "$compartida/usuarios.xml")" = "$gid"
if alta carmen 'Clave-de-Carmen3' 33333333P 2>"$trabajo/carmen.err"; then
  falla "Carmen, fuera del grupo, no debe poder darse de alta"
else
  comprueba "a Carmen se le dice qué pedir" grep -q "grupo «marbel»" "$trabajo/carmen.err"
fi
comprueba "el alta fallida no toca el fichero" test "$(como ana marbel-admin usuarios listar)" = 2

# Ana's application, made through the application form and saved where the program saves it.
comprueba "Ana guarda una solicitud" como ana marbel-admin ejemplo generar "$fuentes/data/ejemplo/solicitud.xml"
comprueba "la solicitud está en la carpeta de Ana" \
  test -f "$(datos_de ana)/ficheros/temp/11111111H____A50A.doc" -a -f "$(datos_de ana)/ficheros/temp/11111111H____A50A.xml"
comprueba "la solicitud solo la lee Ana" \
  test "$(stat -c %a "$(datos_de ana)/ficheros/temp/11111111H____A50A.doc")" = 600
ve_su_solicitud() { como "$1" marbel-admin solicitudes 11111111H | grep -q "^11111111H____A50A.doc"; }
comprueba "Ana ve su solicitud" ve_su_solicitud ana
if ve_su_solicitud benito; then falla "Benito no debe ver las solicitudes de Ana"; else echo "ok: cada persona, sus solicitudes"; fi
comprueba "Ana imprime su solicitud en PDF" \
  como ana marbel-admin imprimir 11111111H____A50A.doc --pdf "$trabajo/casa/ana/solicitud.pdf"
comprueba "el PDF es un PDF" test "$(head -c 5 "$trabajo/casa/ana/solicitud.pdf")" = "%PDF-"

foto "$trabajo/despues"
comprueba "nada se ha escrito en la carpeta instalada" diff "$trabajo/antes" "$trabajo/despues"
comprueba "en la carpeta compartida solo está usuarios.xml" test "$(ls -A "$compartida")" = usuarios.xml

# --- A new year's catalog: the same package with another F0004.enc -----------------------------
cp -p "$compartida/usuarios.xml" "$trabajo/usuarios.antes"
cp -p "$(datos_de ana)/ficheros/temp/11111111H____A50A.doc" "$trabajo/solicitud.antes"
dpkg-deb -R "$deb" "$trabajo/nuevo"
admin=$construccion/marbel/marbel-admin
catalogo=$trabajo/nuevo/usr/lib/marbel/ficheros/F0004.enc
"$admin" catalogo descifrar "$catalogo" "$trabajo/F0004.txt"
printf '%-6s%s\n' A9 "Cuerpo del nuevo concurso" >>"$trabajo/F0004.txt"
"$admin" catalogo cifrar "$trabajo/F0004.txt" "$catalogo"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: $version+1/" "$trabajo/nuevo/DEBIAN/control"
# The files' checksums changed with the catalog.
(cd "$trabajo/nuevo" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
dpkg-deb -b "$trabajo/nuevo" "$trabajo/nuevo.deb" >/dev/null
comprueba "dpkg actualiza el paquete" instala "$trabajo/nuevo.deb"
comprueba "el catálogo nuevo está instalado" hay_cuerpo A9
comprueba "la actualización conserva usuarios.xml" cmp "$trabajo/usuarios.antes" "$compartida/usuarios.xml"
comprueba "la actualización conserva la carpeta compartida" \
  test "$(stat -c '%u %g %a' "$compartida")" = "0 $gid 2775"
comprueba "la solicitud de Ana sigue igual" cmp "$trabajo/solicitud.antes" "$(datos_de ana)/ficheros/temp/11111111H____A50A.doc"

# --- Removed, purged, installed again ---------------------------------------------------------
comprueba "dpkg quita el paquete" dpkg --root="$raiz" --force-script-chrootless --force-not-root -r marbel
comprueba "la carpeta del programa se ha ido" test ! -e "$raiz/usr/lib/marbel"
comprueba "quitarlo conserva usuarios.xml" cmp "$trabajo/usuarios.antes" "$compartida/usuarios.xml"
comprueba "dpkg purga el paquete" dpkg --root="$raiz" --force-script-chrootless --force-not-root -P marbel
comprueba "purgarlo conserva usuarios.xml" cmp "$trabajo/usuarios.antes" "$compartida/usuarios.xml"
comprueba "dpkg lo instala de nuevo" instala "$deb"
comprueba "reinstalado, las contraseñas siguen ahí" test "$(como benito marbel-admin usuarios listar)" = 2
comprueba "reinstalado, la solicitud de Ana sigue ahí" ve_su_solicitud ana

# --- The maintainer script on a machine's own root --------------------------------------------
# Without DPKG_ROOT, postinst asks the system's databases (getent) and makes the group with
# addgroup. Run in a mount namespace where /etc and /var/lib are copies of this test's own, so
# that this machine gains neither a group nor a folder.
if unshare --mount --propagation private true 2>/dev/null; then
  propia=$trabajo/propia
  mkdir -p "$propia/etc" "$propia/varlib"
  cp -a /etc/. "$propia/etc/"
  # shellcheck disable=SC2016
  unshare --mount --propagation private sh -c '
    set -e
    mount --bind "$1/etc" /etc
    mount --bind "$1/varlib" /var/lib
    env -u DPKG_ROOT sh "$2" configure
    env -u DPKG_ROOT sh "$2" configure
    getent group marbel >"$1/grupo"
    grep -c "^marbel:" /etc/group >"$1/veces"
    stat -c "%u %G %a" /var/lib/marbel >"$1/carpeta"
  ' sh "$propia" "$trabajo/control/postinst" >"$trabajo/propia.log" 2>&1 ||
    { cat "$trabajo/propia.log"; falla "postinst en la raíz propia"; }
  comprueba "postinst en la raíz propia: grupo de sistema marbel (addgroup)" \
    grep -qE '^marbel:x:[0-9]+:$' "$propia/grupo"
  gid_propio=$(cut -d: -f3 "$propia/grupo")
  comprueba "postinst en la raíz propia: gid de sistema ($gid_propio)" test "${gid_propio:-1000}" -lt 1000
  comprueba "postinst dos veces: un solo grupo" test "$(cat "$propia/veces")" = 1
  comprueba "postinst en la raíz propia: /var/lib/marbel root, marbel, 2775" \
    test "$(cat "$propia/carpeta")" = "0 marbel 2775"
  comprueba "este equipo sigue sin ganar un grupo" test "$(getent group marbel || true)" = "$grupo_antes"
else
  echo "SKIP: postinst en la raíz propia (no se puede crear un espacio de montajes propio)"
fi

TerminaComprobaciones "Todas las comprobaciones del paquete se cumplen"
