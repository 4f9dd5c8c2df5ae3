#!/usr/bin/env bash
# Installs what is missing, configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default
cmake --build --preset default
