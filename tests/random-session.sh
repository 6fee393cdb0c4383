#!/usr/bin/env bash
# One randomised editor session of any length under the sanitizers, in the test
# build of ./test.sh (build-tests/):
#   tests/random-session.sh [STEPS] [SEED]      defaults: 5000 steps, a random seed
# The seed is printed first; a failure names the broken rule, the steps that led
# to it and the line that runs the same session again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
steps="${1:-5000}"
seed="${2:-random}"

build="$root/build-tests"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE=ON \
      "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tst_randomsession >/dev/null

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:suppressions=$root/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
VELTRIN_SEED="$seed" VELTRIN_STEPS="$steps" \
    "$build/tests/tst_randomsession" sessions -maxwarnings 0
