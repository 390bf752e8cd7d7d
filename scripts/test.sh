#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
cd build
# Fails (non-zero) when any test fails or when no test was found at all.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j "$jobs"
