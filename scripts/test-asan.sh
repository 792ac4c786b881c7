#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer on
# our own code (the "asan" preset, build-asan/) and runs the whole test suite
# under them. Any report fails its test.
#
# The end-to-end run is left out unless VELLICOR_ASAN_E2E=1: it checks the
# pitch of what the device recorded, and the instrumented audio callback on a
# busy machine misses JACK deadlines, so the recording has gaps (the tone
# measures 980-995 Hz instead of 1000) without any sanitizer report.
#
#   scripts/test-asan.sh [extra ctest arguments, e.g. -R engine]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/sanitizers/environment.sh

cmake --preset asan
cmake --build --preset asan -j"$(nproc)"

start=$(date +%s)
status=0
exclude=()
[ "${VELLICOR_ASAN_E2E:-0}" = 1 ] || exclude=(-E '^end_to_end$')
ctest --preset asan -j"$(nproc)" --timeout 1800 "${exclude[@]}" "$@" || status=$?
echo "ASan+UBSan test run: $(( $(date +%s) - start )) s"
exit $status
