#!/usr/bin/env bash
# The suite's last test: fails when a process that a test started is still running. Every test runs
# with MARBEL_SUITE set to the build folder, and so does everything it starts; a process left
# behind would hold files, locks or the suite's own output. Those found are listed and ended, with
# their process groups, so that the next run starts clean.
#
# Usage: ProcesosRestantes.sh BUILD_DIR
set -uo pipefail
marca="MARBEL_SUITE=$1"
quedan=()
for entorno in /proc/[0-9]*/environ; do
  pid=${entorno#/proc/}
  pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  # A process that ended meanwhile, or of another user, cannot be read: it is not ours.
  if { tr '\0' '\n' <"$entorno"; } 2>/dev/null | grep -qxF -- "$marca"; then
    quedan+=("$pid")
  fi
done
[ ${#quedan[@]} -eq 0 ] && exit 0
echo "Procesos que la batería de pruebas ha dejado en marcha:"
for pid in "${quedan[@]}"; do
  echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
done
for pid in "${quedan[@]}"; do
  grupo=$(ps -o pgid= -p "$pid" 2>/dev/null | tr -d ' ')
  [ -n "$grupo" ] && [ "$grupo" != "$(ps -o pgid= -p $$ | tr -d ' ')" ] && kill -- "-$grupo" 2>/dev/null
  kill "$pid" 2>/dev/null
done
exit 1
