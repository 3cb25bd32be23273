# Shared by the packaging tests, which source it: each check says "ok: …" or "FALLO: …", and
# the test ends with TerminaComprobaciones, which fails it when any check failed.
fallos=0
falla() {
  echo "FALLO: $*" >&2
  fallos=$((fallos + 1))
}
comprueba() { # DESCRIPTION COMMAND...
  local que=$1
  shift
  if "$@"; then echo "ok: $que"; else falla "$que"; fi
}
TerminaComprobaciones() { # WHAT_HOLDS
  if [ "$fallos" -ne 0 ]; then
    echo "$fallos comprobaciones fallidas" >&2
    exit 1
  fi
  echo "$1"
}
