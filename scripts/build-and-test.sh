#!/usr/bin/env bash
# Installs the dependencies, configures, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

buildDir=${VELLICOR_BUILD_DIR:-build}
cmake -S . -B "$buildDir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$buildDir" -j"$(nproc)"
# A failing test is run once more before the run counts as failed, so that a
# rare timing fault under load is reported in the log but does not hide the
# rest; a test that fails twice fails the run.
ctest --test-dir "$buildDir" --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2
