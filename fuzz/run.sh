#!/usr/bin/env bash
# Runs every fuzz target of a build within a fixed total time, shared evenly among the targets
# (at least 10 s each); non-zero on a crash or hang.
# Usage: bash fuzz/run.sh <build dir> <total seconds>
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
total="${2:?total seconds}"
here="$(cd "$(dirname "$0")" && pwd)"
status=0
found=0
hex_limit=16384 # bytes of an input shown in the log

dump_hex() {
    if command -v xxd >/dev/null 2>&1; then
        head -c "$hex_limit" "$1" | xxd
    else
        head -c "$hex_limit" "$1" | od -A x -t x1z -v
    fi
    if [ "$(wc -c <"$1")" -gt "$hex_limit" ]; then
        echo "... (only the first $hex_limit bytes shown)"
    fi
}
targets=("$here"/*Fuzz.cpp)
seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -ge 10 ] || seconds=10
for src in "${targets[@]}"; do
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
    mkdir -p "$work/artifacts"
    echo "=== fuzzing $name for $seconds s ==="
    # An input may ask for a series of millions of values (a card file's window of years at
    # one-minute steps), which the sanitizers slow to several seconds: a hang is one that
    # takes half a minute.
    if ! (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
            -close_fd_mask=1 -artifact_prefix="$work/artifacts/" "$corpus"); then
        echo "fuzz: $name failed" >&2
        status=1
    fi
    # The work dir goes away: keep what the fuzzer found beside the build and show its bytes
    # in the log, so the input can be rebuilt from the log alone.
    for art in "$work"/artifacts/*; do
        [ -f "$art" ] || continue
        keep="$build/fuzz-artifacts/$name"
        mkdir -p "$keep"
        cp "$art" "$keep/"
        echo "fuzz: $name kept $keep/$(basename "$art") ($(wc -c <"$art") bytes)" >&2
        dump_hex "$art" >&2
    done
    rm -rf "$work"
done
[ "$found" = 1 ] || status=1
exit "$status"
