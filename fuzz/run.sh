#!/usr/bin/env bash
# Runs every fuzz target of a build within a fixed total wall time: as many targets at once as
# there are cores, the time shared evenly among them (at least 10 s each); non-zero on a crash
# or hang.
# Usage: bash fuzz/run.sh <build dir> <total seconds>
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
total="${2:?total seconds}"
here="$(cd "$(dirname "$0")" && pwd)"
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
jobs=$(nproc)
[ "$jobs" -le "${#targets[@]}" ] || jobs=${#targets[@]}
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
seconds=$(( total / rounds ))
[ "$seconds" -ge 10 ] || seconds=10
runs="$(mktemp -d)"

# fuzz_one <name>: fuzzes one target; its output goes to $runs/<name>.log, its status to
# $runs/<name>.status.
fuzz_one() {
    local name="$1" exe work corpus status=0
    exe="$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)"
    if [ -z "$exe" ]; then
        echo "fuzz: $name was not built" >"$runs/$name.log"
        echo 1 >"$runs/$name.status"
        return
    fi
    work="$(mktemp -d)"
    corpus="$work/corpus"
    mkdir -p "$corpus" "$work/artifacts"
    if [ -d "$here/corpus/$name" ]; then
        cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    # An input may ask for a series of millions of values (a card file's window of years at
    # one-minute steps), which the sanitizers slow to several seconds: a hang is one that
    # takes half a minute.
    (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -close_fd_mask=1 -artifact_prefix="$work/artifacts/" "$corpus") \
        >"$runs/$name.log" 2>&1 || status=1
    # The work dir goes away: keep what the fuzzer found beside the build and show its bytes
    # in the log, so the input can be rebuilt from the log alone.
    for art in "$work"/artifacts/*; do
        [ -f "$art" ] || continue
        keep="$build/fuzz-artifacts/$name"
        mkdir -p "$keep"
        cp "$art" "$keep/"
        {
            echo "fuzz: $name kept $keep/$(basename "$art") ($(wc -c <"$art") bytes)"
            dump_hex "$art"
        } >>"$runs/$name.log"
    done
    rm -rf "$work"
    echo "$status" >"$runs/$name.status"
}

echo "=== fuzzing ${#targets[@]} targets, $jobs at once, $seconds s each ==="
names=()
for src in "${targets[@]}"; do
    name="$(basename "$src" .cpp)"
    names+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$name" &
done
wait

status=0
for name in "${names[@]}"; do
    if [ "$(cat "$runs/$name.status" 2>/dev/null)" = 0 ]; then
        echo "=== $name: clean ($seconds s) ==="
        tail -n 3 "$runs/$name.log"
    else
        echo "=== $name: FAILED ===" >&2
        cat "$runs/$name.log" >&2
        status=1
    fi
done
rm -rf "$runs"
exit "$status"
