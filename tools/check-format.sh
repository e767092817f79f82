#!/usr/bin/env bash
# check-format.sh — checks every tracked C++ source against .clang-format; lists the files that differ.
#
# Exit status 0: all files as clang-format would write them; 1: some differ (listed); 2: no
# clang-format. It changes nothing. To see what clang-format would change in one file:
#   clang-format-14 FILE | diff FILE -
# Set CLANG_FORMAT to use another clang-format than clang-format-14.
set -uo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format not found (apt-get install clang-format-14)" >&2
    exit 2
fi

differ=()
while IFS= read -r -d '' file; do
    # A file deleted in the work tree but still tracked is nothing to check.
    [ -f "$file" ] || continue
    if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        differ+=("$file")
    fi
done < <(git ls-files -z -- '*.h' '*.cpp')

if [ ${#differ[@]} -gt 0 ]; then
    echo "check-format: ${#differ[@]} file(s) differ from .clang-format:"
    printf '  %s\n' "${differ[@]}"
    exit 1
fi
echo "check-format: all tracked C++ files match .clang-format"
