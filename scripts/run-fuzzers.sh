#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer harnesses (fuzz/) with clang and runs each one for a
# while. Not part of the CI run.
#
#   scripts/run-fuzzers.sh [harness ...]
#
# FUZZ_SECONDS   time per harness (default 600)
# FUZZ_PARALLEL  1 runs the harnesses side by side instead of one after another
#
# New inputs go to build-fuzz/corpus/<harness> (the seeds in fuzz/corpus stay
# as committed). Each harness runs in libFuzzer's fork mode and goes on after
# a crash, a hang or running out of memory, so that one run collects every
# kind of finding: the inputs go to build-fuzz/artifacts/<harness> and the
# script then exits non-zero. Reproduce one with
#   build-fuzz/fuzz/<harness> <input file>
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ > /dev/null; then
    echo "clang is needed for libFuzzer: apt-get install clang" >&2
    exit 1
fi

buildDir=build-fuzz
seconds=${FUZZ_SECONDS:-600}
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(parameter_file_fuzzer settings_file_fuzzer audio_file_fuzzer)

cmake --preset fuzz > /dev/null
cmake --build "$buildDir" -j"$(nproc)" --target "${harnesses[@]}"

# A decoder asking for absurd amounts of memory is reported by -rss_limit_mb
# and -malloc_limit_mb, not by the allocator itself.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/sanitizers/ubsan.supp}

maxLength() {
    case "$1" in
        parameter_file_fuzzer) echo 512 ;;
        settings_file_fuzzer) echo 4096 ;;
        *) echo 16384 ;;
    esac
}

runOne() {
    local name=$1
    local corpus=$buildDir/corpus/$name artifacts=$buildDir/artifacts/$name
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    local extra=()
    [ "$name" != settings_file_fuzzer ] || extra+=(-dict=fuzz/settings.dict)

    "$buildDir/fuzz/$name" "$corpus" "fuzz/corpus/$name" "${extra[@]}" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len="$(maxLength "$name")" \
        -artifact_prefix="$artifacts/" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        > "$buildDir/$name.log" 2>&1 || true
    # The findings are the artifacts, whatever the exit status says.
    [ -z "$(ls -A "$artifacts")" ]
}

status=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    pids=()
    for name in "${harnesses[@]}"; do runOne "$name" & pids+=($!); done
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || { echo "FINDING: ${harnesses[$i]} (see $buildDir/${harnesses[$i]}.log)"; status=1; }
    done
else
    for name in "${harnesses[@]}"; do
        runOne "$name" || { echo "FINDING: $name (see $buildDir/$name.log)"; status=1; }
    done
fi

# Fork mode reports its progress as "#<executions>: cov: ..." lines.
for name in "${harnesses[@]}"; do
    echo "== $name: $(grep -E '^#[0-9]+: ' "$buildDir/$name.log" | tail -n 1 || echo 'no progress line'); findings: $(ls "$buildDir/artifacts/$name" | wc -l)"
done
exit $status
