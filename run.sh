#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/register-odbc-driver.sh"

build="$root/build-run"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIN_TESTS=OFF \
      "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/src/veltrin" "$@"
