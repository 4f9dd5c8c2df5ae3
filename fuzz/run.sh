#!/usr/bin/env bash
# Runs every fuzz target of a build for the given seconds; non-zero on a crash or hang.
# Usage: bash fuzz/run.sh <build dir> <seconds>
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
seconds="${2:?seconds}"
here="$(cd "$(dirname "$0")" && pwd)"
status=0
found=0
for src in "$here"/*Fuzz.cpp; do
    name="$(basename "$src" .cpp)"
    exe="$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)"
    if [ -z "$exe" ]; then
        echo "fuzz: $name was not built" >&2
        status=1
        continue
    fi
    found=1
    work="$(mktemp -d)"
    corpus="$work/corpus"
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$name" ]; then
        cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    echo "=== fuzzing $name for $seconds s ==="
    if ! (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -close_fd_mask=1 "$corpus"); then
        echo "fuzz: $name failed" >&2
        status=1
    fi
    rm -rf "$work"
done
[ "$found" = 1 ] || status=1
exit "$status"
