#!/usr/bin/env bash
# Installs the dependencies, configures, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

buildDir=${VELLICOR_BUILD_DIR:-build}
cmake -S . -B "$buildDir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$buildDir" -j"$(nproc)"
ctest --test-dir "$buildDir" --output-on-failure -j"$(nproc)" --timeout 600
