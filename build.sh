#!/usr/bin/env bash
# build.sh — sets up a Debian 12 machine for itanarabe, builds it, and runs the program or its checks.
#
#   ./build.sh run     install what is missing, build, open the window
#   ./build.sh test    install what is missing, build, run every test (also under sanitizers),
#                      a bounded fuzz run and the format check
#   ./build.sh bench   install what is missing, build, run itanarabe-bench --both --repeat 3
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    cmake g++ make pkg-config googletest libgtest-dev
    qt6-base-dev libgl-dev
    fonts-ipafont-gothic
)
test_packages=(
    xvfb xauth xdotool imagemagick python3
    clang libclang-rt-14-dev clang-format desktop-file-utils
)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() { # folder, extra cmake options...
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    build build
    cd build/bin
    exec ./itanarabe
    ;;
test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    if [ -x tools/check-format.sh ]; then
        tools/check-format.sh
    fi
    build build
    ctest --test-dir build --output-on-failure -j "$jobs"
    # The same suite with AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first report.
    build build-sanitize -DITANARABE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Leaks inside the system's own libraries (D-Bus at exit) are theirs, not the program's.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions="$PWD/tools/lsan-suppressions.txt" \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
    if [ -x fuzz/run-fuzz.sh ]; then
        fuzz/run-fuzz.sh build-fuzz "${FUZZ_SECONDS:-60}"
    fi
    ;;
bench)
    install_missing "${packages[@]}"
    build build
    cd build/bin
    ./itanarabe-bench --both --repeat 3
    ;;
*)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
