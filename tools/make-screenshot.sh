#!/usr/bin/env bash
# Makes docs/first-pattern.png: the window at the first pattern, under a private Xvfb.
#   tools/make-screenshot.sh [BUILD_DIR]   (default: build; it must hold bin/itanarabe)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
python3 tests/x11/click_test.py --program "$(realpath "$build/bin/itanarabe")" --screenshot docs/first-pattern.png
echo "wrote docs/first-pattern.png"
