#!/usr/bin/env bash
# Installs what is missing, builds the program `tal`, computes the Cedar Creek example from its
# script and shows where the run's files are, then the run's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default
cmake --build --preset default --target tal

# A fresh copy of the example each time, so that the files in examples/ stay as they are.
home="$PWD/build/example"
rm -rf "$home"
cp -r examples "$home"

# The example's projects home: "projects.tal" lies there and the program starts there.
TALPROJHOME="$home" build/default/tal/app/tal nosplash -s "$home/compute_storm.script"

project="$home/CedarCreek"
echo
echo "Run log:      $project/Storm_Run.log"
echo "Summary file: $project/Storm_Run.sum"
echo "KST file:     $project/CedarCreek.kst"
echo
cat "$project/Storm_Run.sum"
echo
