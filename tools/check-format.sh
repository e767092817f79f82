#!/usr/bin/env bash
# check-format.sh — checks every tracked C++ source against .clang-format; lists the files that differ.
#
# The reference is clang-format 14 (Debian 12's clang-format-14): other versions lay out some
# constructs differently, so a check with them would mean something else. ./build.sh test runs the
# check on Debian 12 and says it skipped it elsewhere.
#
# Exit status 0: all files as clang-format 14 would write them; 1: some differ (listed); 2: no
# clang-format 14, or no files to check. It changes nothing. To see what would change in one file:
#   clang-format-14 FILE | diff FILE -
# Set CLANG_FORMAT to use another binary of clang-format 14 than clang-format-14.
set -uo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format not found (apt-get install clang-format-14, on Debian 12)" >&2
    exit 2
fi
version=$("$format" --version 2>/dev/null)
if ! [[ $version =~ clang-format\ version\ 14\. ]]; then
    echo "check-format: $format is not clang-format 14, the reference: ${version:-no version}" >&2
    exit 2
fi

files=()
while IFS= read -r -d '' file; do
    # A file deleted in the work tree but still tracked is nothing to check.
    [ -f "$file" ] && files+=("$file")
done < <(git ls-files -z -- '*.h' '*.cpp')
# Outside a git checkout, or with the sources gone, there is nothing to vouch for.
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no tracked C++ files found (is this a git checkout?)" >&2
    exit 2
fi

differ=()
for file in "${files[@]}"; do
    if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        differ+=("$file")
    fi
done

if [ ${#differ[@]} -gt 0 ]; then
    echo "check-format: ${#differ[@]} file(s) differ from .clang-format:"
    printf '  %s\n' "${differ[@]}"
    exit 1
fi
echo "check-format: all ${#files[@]} tracked C++ files match .clang-format (clang-format 14)"
