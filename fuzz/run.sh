#!/usr/bin/env bash
# Builds the schema-file fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs it.
#   fuzz/run.sh [SECONDS] [libFuzzer options...]     SECONDS defaults to 60
# Fails on any crash, sanitizer report, leak or input that takes longer than
# 10 s; the input that did it is left in build-fuzz/artifacts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
(($# > 0)) && shift

build="$root/build-fuzz"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Debug keeps Qt's own bounds checks (Q_ASSERT in its containers) in our code.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="-O1 -g" -DVELTRIN_FUZZ=ON -DVELTRIN_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target schema_fuzzer

# New inputs go to the working corpus; the seeds in fuzz/corpus stay as they are.
mkdir -p "$build/corpus" "$build/artifacts"
export QT_QPA_PLATFORM=offscreen
# The editor holds no more memory after an input than before it, but AddressSanitizer
# keeps what is freed for a while; a smaller quarantine and a higher limit keep
# hour-long runs from failing on the fuzzer's memory limit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=64:suppressions=$root/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
log="$build/fuzz.log"
status=0
timeout --kill-after=30 $((seconds + 300)) \
    "$build/fuzz/schema_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -dict="$root/fuzz/ermdb.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
    -rss_limit_mb=4096 \
    "$@" "$build/corpus" "$root/fuzz/corpus" "$root/fuzz/regressions" >"$log" 2>&1 || status=$?
grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ +DONE)' "$log" || true
if ((status != 0)); then
    tail -n 60 "$log"
    echo "schema fuzzer failed (status $status); input in $build/artifacts/, log in $log" >&2
    exit 1
fi
echo "schema fuzzer: no crash in ${seconds} s"
