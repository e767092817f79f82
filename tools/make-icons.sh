#!/usr/bin/env bash
# make-icons.sh — writes the committed PNG icons from packaging/icons/itanarabe.svg with rsvg-convert.
#
#   tools/make-icons.sh     after any change to the SVG; commit the PNGs it writes
#
# The package installs these PNGs as they are, so that building it needs no image tool. The sizes
# are multiples of the SVG's 32-unit grid: each renders with no smoothed edge.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "make-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi
for size in 32 64 128 256; do
    mkdir -p "packaging/icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "packaging/icons/${size}x${size}/itanarabe.png" packaging/icons/itanarabe.svg
done
