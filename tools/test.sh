#!/usr/bin/env bash
# Installs what is missing, configures and builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test on that build, as many suites at once as there
# are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/phases.sh
phase deps bash tools/deps.sh
phase configure cmake --preset asan
phase build cmake --build --preset asan
# Each suite writes its results to build/asan/test-results; the count of the tests that ran is
# taken from there (ctest counts suites).
rm -rf build/asan/test-results
phase tests ctest --preset asan -j "$(nproc)"
echo "=== tests: $(python3 tools/test_count.py build/asan/test-results) ==="
