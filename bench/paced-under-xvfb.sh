#!/usr/bin/env bash
# The paced window measured on a display of its own: Xvfb started for each round, the bench's
# --paced run on it (the program, then the floor that replays its frames), the server's
# processor time read over the same frames; then itanarabe-pace-bench and itanarabe-end-bench,
# beside BENCH, on one more each.
#   bench/paced-under-xvfb.sh BENCH [ROUNDS] [FRAMES]
set -euo pipefail
bench=$(realpath "$1")
rounds=${2:-3}
frames=${3:-300}
if ! command -v Xvfb > /dev/null; then
    echo "paced: skipped: Xvfb is not installed (apt-get install xvfb)"
    exit 0
fi
cd "$(dirname "$bench")"

# Runs the command on a fresh Xvfb; {server} in it stands for the server's process id.
on_xvfb() {
    local fifo server display status=0
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$fifo" 2> /dev/null &
    server=$!
    if ! read -r -t 30 display < "$fifo"; then
        rm -f "$fifo"
        kill "$server" 2> /dev/null || true
        echo "paced: Xvfb gave no display within 30 s" >&2
        exit 1
    fi
    rm -f "$fifo"
    local args=("${@//\{server\}/$server}")
    DISPLAY=:$display QT_QPA_PLATFORM=xcb "${args[@]}" || status=$?
    kill "$server" 2> /dev/null || true
    wait "$server" 2> /dev/null || true
    [ "$status" = 0 ] || exit "$status"
}

for round in $(seq "$rounds"); do
    echo "paced round $round of $rounds"
    on_xvfb "$bench" --paced "$frames" --server-pid "{server}"
done
pace_bench=$(dirname "$bench")/itanarabe-pace-bench
if [ -x "$pace_bench" ]; then
    echo "speeds"
    on_xvfb "$pace_bench"
fi
end_bench=$(dirname "$bench")/itanarabe-end-bench
if [ -x "$end_bench" ]; then
    echo "the whole search going on by itself, and the status bar"
    on_xvfb "$end_bench"
fi
