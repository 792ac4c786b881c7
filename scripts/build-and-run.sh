#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

buildDir=${VELLICOR_BUILD_DIR:-build}
cmake -S . -B "$buildDir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$buildDir" -j"$(nproc)" --target vellicor
exec "$buildDir/app/vellicor"
