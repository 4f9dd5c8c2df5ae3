#!/bin/bash
# Runs every journey_*.py (or those named) against the real program: a virtual X server, the
# twm window manager, a session bus with the accessibility bus, and on each journey the
# program started afresh on a new copy of the example project. The copy is the program's
# projects home too: a journey reads and writes nothing of the user's own home.
#   run_journeys.sh TAL_PROGRAM EXAMPLES_DIR SCREENSHOT_DIR [journey1_compute ...]
set -u
program=$(realpath "$1") examples=$(realpath "$2") shots=$(realpath -m "$3")
shift 3
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3   # the system interpreter: python3-pyatspi lives there
mkdir -p "$shots"
work=$(mktemp -d /tmp/tal-journeys-XXXXXX)
pids=()

finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap finish EXIT

# A display of our own: the server writes the number it took.
exec {displayfd}<> "$work/display"
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
twm >"$work/twm.log" 2>&1 &
pids+=($!)
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
    read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; bus=$pid"; })"
pids+=("$bus")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

journeys=("$@")
if [ ${#journeys[@]} -eq 0 ]; then
    for f in "$here"/journey[0-9]*_*.py; do journeys+=("$(basename "$f" .py)"); done
fi
failed=0
for name in "${journeys[@]}"; do
    home="$work/$name"
    cp -r "$examples" "$home"
    rm -rf "$XDG_CONFIG_HOME"
    (cd "$home" && TALPROJHOME="$home" exec "$program" nosplash -p CedarCreek/CedarCreek.tal) >"$work/$name.log" 2>&1 &
    tal=$!
    TAL_PID=$tal TALPROJHOME="$home" PYTHONPATH="$here" timeout 240 "$python" "$here/$name.py" "$shots"
    status=$?
    # The screen as the journey left it, before the program is stopped.
    [ $status -eq 0 ] || PYTHONPATH="$here" "$python" -c "import journey as j, sys; j.screenshot(sys.argv[1])" "$shots/${name}_failed.png"
    if kill -0 "$tal" 2>/dev/null; then
        kill "$tal"
        wait "$tal" 2>/dev/null
    else
        wait "$tal"
        ended=$?
        [ $status -eq 0 ] && [ $ended -ne 0 ] && { echo "$name: the program ended with status $ended"; status=1; }
    fi
    # A result file in the test programs' form, so that the journeys count with their tests.
    if [ -n "${JOURNEY_RESULTS_DIR:-}" ]; then
        mkdir -p "$JOURNEY_RESULTS_DIR"
        failure=""
        [ $status -eq 0 ] || failure="<failure message=\"the journey failed; see its log\"/>"
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites><testsuite name="journeys" tests="1"><testcase classname="journeys" name="%s">%s</testcase></testsuite></testsuites>\n' \
            "$name" "$failure" >"$JOURNEY_RESULTS_DIR/journeys.$name.xml"
    fi
    if [ $status -eq 0 ]; then
        echo "PASS $name"
    else
        echo "FAIL $name (the screen: $shots/${name}_failed.png)"; cat "$work/$name.log"
        failed=1
    fi
done
exit $failed
