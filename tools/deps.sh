#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, when any is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
      qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6uitools6 libgl-dev
      libcairo2-dev libpango1.0-dev libjpeg62-turbo-dev libtiff-dev libeigen3-dev libproj-dev proj-bin python3-dev
      xvfb xauth xdotool ghostscript poppler-utils
      twm x11-apps x11-utils dbus at-spi2-core python3-pyatspi
      libqt6opengl6-dev)
if [ "${WITH_CLANG:-0}" = 1 ]; then pkgs+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
