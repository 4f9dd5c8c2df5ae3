#!/usr/bin/env bash
# Installs what is missing, configures and builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test on that build, as many at once as there are
# cores.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/phases.sh
phase deps bash tools/deps.sh
phase configure cmake --preset asan
phase build cmake --build --preset asan
phase tests ctest --preset asan -j "$(nproc)"
