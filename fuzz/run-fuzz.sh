#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR SECONDS — builds fuzz_orientations with clang in BUILD_DIR and fuzzes it.
#
# The fuzzer works on a throw-away copy of fuzz/corpus, so the committed seeds never grow. An input
# that crashes, trips a sanitizer or breaks one of the target's checks is kept in
# BUILD_DIR/fuzz-artifacts/ and the script fails; replay it with
#   BUILD_DIR/bin/fuzz_orientations BUILD_DIR/fuzz-artifacts/crash-...
# Set CXX_FUZZ to choose the clang (default clang++).
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=$2

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DITANARABE_FUZZ=ON -DITANARABE_SANITIZE=OFF -DITANARABE_WITH_QT=OFF -DITANARABE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_orientations -j "$(nproc 2>/dev/null || echo 2)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$root/fuzz/corpus" "$work/corpus"
mkdir -p "$build/fuzz-artifacts"

# -timeout: one input running for seconds is a hang, since the target bounds its search.
"$build/bin/fuzz_orientations" "$work/corpus" \
    -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/"
echo "fuzz_orientations: $seconds s without a finding; $(find "$work/corpus" -type f | wc -l) inputs in the working corpus"
