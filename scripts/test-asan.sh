#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer on
# our own code (the "asan" preset, build-asan/) and runs the whole test suite
# under them, the end-to-end run included. Any report fails its test.
#
#   scripts/test-asan.sh [extra ctest arguments, e.g. -R engine]
set -euo pipefail
cd "$(dirname "$0")/.."

suppressions=$PWD/scripts/sanitizers
# abort_on_error makes a report end the process with a signal, which ctest
# counts as a failure even in a test that forks (vellicor-cli, the app).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"

cmake --preset asan
cmake --build --preset asan -j"$(nproc)"

start=$(date +%s)
status=0
ctest --preset asan -j"$(nproc)" --timeout 1800 "$@" || status=$?
echo "ASan+UBSan test run: $(( $(date +%s) - start )) s"
exit $status
