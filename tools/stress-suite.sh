#!/usr/bin/env bash
# stress-suite.sh — runs the suites again and again while stress-ng keeps every core busy, and says which tests failed.
#
#   tools/stress-suite.sh [RELEASE_REPEATS [SANITIZER_REPEATS]]     defaults: 10 and 5
#
# A test that passes only on an idle machine fails here: with stress-ng's CPU workers on every
# core, ctest runs each test of the Release suite (build/) until it fails or has passed
# RELEASE_REPEATS times, then each of the sanitizer suite (build-sanitize/) SANITIZER_REPEATS times,
# as ./build.sh test runs them. The whole search of the shipped file (label slow) is left out: it
# waits on nothing. Both builds are made first if need be. Logs land in build-stress/; the last lines
# name every test that failed in either suite, and the status is 1 if any did. Set STRESS_JOBS for
# ctest's -j (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
release_repeats=${1:-10}
sanitizer_repeats=${2:-5}
cores=$(nproc 2>/dev/null || echo 2)
jobs=${STRESS_JOBS:-$cores}
logs=$PWD/build-stress
mkdir -p "$logs"

if ! command -v stress-ng >/dev/null 2>&1; then
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends stress-ng
fi

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" >"$logs/build.log" 2>&1 || { tail -n 30 "$logs/build.log"; exit 1; }
cmake -S . -B build-sanitize -DITANARABE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-sanitize -j "$jobs" >>"$logs/build.log" 2>&1 || { tail -n 30 "$logs/build.log"; exit 1; }

# The load: one CPU worker a core, until this script ends whichever way.
stress-ng --cpu "$cores" --cpu-method all --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null' EXIT
sleep 2
if ! kill -0 "$load" 2>/dev/null; then
    echo "stress-suite: stress-ng did not start" >&2
    exit 1
fi

failed() { # log: the names ctest lists under "The following tests FAILED"
    sed -n '/^The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p'
}

start=$SECONDS
status=0
echo "stress-suite: Release suite, each test until it fails or passes $release_repeats times, under load on $cores cores"
ctest --test-dir build -j "$jobs" --label-exclude slow --repeat "until-fail:$release_repeats" \
    --output-on-failure >"$logs/release.log" 2>&1 || status=1
grep -E '^[0-9]+% tests passed' "$logs/release.log" || true
echo "stress-suite: Release suite took $((SECONDS - start)) s"

qt=$(qtpaths6 --qt-version)
suppressions=$PWD/tools/lsan-suppressions-qt${qt%.*}.txt
start=$SECONDS
echo "stress-suite: sanitizer suite, each test until it fails or passes $sanitizer_repeats times, under load"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$suppressions" \
    ctest --test-dir build-sanitize -j "$jobs" --label-exclude slow --repeat "until-fail:$sanitizer_repeats" \
    --output-on-failure >"$logs/sanitizer.log" 2>&1 || status=1
grep -E '^[0-9]+% tests passed' "$logs/sanitizer.log" || true
echo "stress-suite: sanitizer suite took $((SECONDS - start)) s"

if [ "$status" -eq 0 ]; then
    echo "stress-suite: no test failed"
else
    echo "stress-suite: failed under load (the logs in $logs say how):"
    failed "$logs/release.log" | sed 's/^/  release:   /'
    failed "$logs/sanitizer.log" | sed 's/^/  sanitizer: /'
fi
exit "$status"
