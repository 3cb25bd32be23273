#!/bin/bash
# The link lines as CMake sees them, in a scratch configuration of the source tree: each library
# reaches only what its layer may (enlaces.py). Skipped (77) without python3.
set -u
fuente=$1
cmake=${2:-cmake}
command -v python3 >/dev/null || exit 77
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
"$cmake" -S "$fuente" -B "$trabajo" -DMARBEL_TESTS=OFF -DMARBEL_BENCH=OFF --graphviz="$trabajo/grafo.dot" >"$trabajo/cmake.log" 2>&1 ||
  { cat "$trabajo/cmake.log"; exit 1; }
python3 "$(dirname "$0")/enlaces.py" "$trabajo/grafo.dot" --comprueba
