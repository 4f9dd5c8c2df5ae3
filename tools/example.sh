#!/usr/bin/env bash
# Installs what is missing, builds the optimised program `tal`, computes the Cedar Creek example
# from its script and shows where the run's files are, then the run's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/phases.sh
phase deps bash tools/deps.sh
phase configure cmake --preset release
phase build cmake --build --preset release --target tal

# A fresh copy of the example each time, so that the files in examples/ stay as they are.
home="$PWD/build/example"
rm -rf "$home"
cp -r examples "$home"

# The example's projects home: "projects.tal" lies there and the program starts there.
phase example env TALPROJHOME="$home" build/release/tal/app/tal nosplash -s "$home/compute_storm.script"

project="$home/CedarCreek"
echo
echo "Run log:      $project/Storm_Run.log"
echo "Summary file: $project/Storm_Run.sum"
echo "KST file:     $project/CedarCreek.kst"
echo
cat "$project/Storm_Run.sum"
echo
