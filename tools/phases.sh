# Sourced by the build scripts: `phase <name> <command...>` runs the command and prints its wall
# time, so that a log shows where the time goes.
phase() {
    local name="$1" start status
    shift
    start=$(date +%s)
    echo "=== phase $name ==="
    status=0
    "$@" || status=$?
    echo "=== phase $name: $(( $(date +%s) - start )) s (status $status) ==="
    return "$status"
}
