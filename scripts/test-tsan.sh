#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the project with ThreadSanitizer on our code and on JUCE (the "tsan" preset,
# build-tsan/) and runs the whole test suite under it. Any report fails its
# test.
#
#   scripts/test-tsan.sh [extra ctest arguments, e.g. -R playback]
set -euo pipefail
cd "$(dirname "$0")/.."

suppressions=$PWD/scripts/sanitizers
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

cmake --preset tsan
cmake --build --preset tsan -j"$(nproc)"

start=$(date +%s)
status=0
ctest --preset tsan -j"$(nproc)" --timeout 1800 "$@" || status=$?
echo "TSan test run: $(( $(date +%s) - start )) s"
exit $status
