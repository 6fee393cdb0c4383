#!/usr/bin/env bash
# Installs what is missing, builds the tests and the benchmark with
# AddressSanitizer and UndefinedBehaviorSanitizer, runs every test headless with
# CTest (the benchmark runs each of its measures once, as a smoke test), then
# fuzzes the schema-file reader for VELTRIN_FUZZ_SECONDS (60 by default, 0 skips it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/deps.sh" --tests

build="$root/build-tests"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE=ON \
      -DVELTRIN_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:suppressions=$root/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

fuzz_seconds="${VELTRIN_FUZZ_SECONDS:-60}"
if ((fuzz_seconds > 0)); then
    "$root/fuzz/run.sh" "$fuzz_seconds"
fi
