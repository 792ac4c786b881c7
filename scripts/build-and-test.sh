#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, configures, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

buildDir=${VELLICOR_BUILD_DIR:-build}
cmake -S . -B "$buildDir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$buildDir" -j"$(nproc)"
ctest --test-dir "$buildDir" --output-on-failure -j"$(nproc)" --timeout 600

# The GUI-free suites once more, with AddressSanitizer and UndefinedBehaviorSanitizer
# on our own code. The JUCE library gets no sanitizer flags, so it compiles as
# above and comes from ccache; cli_tests runs the vellicor-cli built here,
# instrumented too.
asanDir=${VELLICOR_ASAN_BUILD_DIR:-build-asan}
source scripts/sanitizers/environment.sh
asanStart=$(date +%s)
cmake -S . -B "$asanDir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLICOR_SANITIZE=address,undefined -DVELLICOR_BUILD_BENCH=OFF
cmake --build "$asanDir" -j"$(nproc)" --target gui_free_tests
ctest --test-dir "$asanDir" --output-on-failure -j"$(nproc)" --timeout 1800 -L '^gui_free$'
echo "ASan+UBSan build and run of the GUI-free suites: $(( $(date +%s) - asanStart )) s"
