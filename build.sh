#!/usr/bin/env bash
# build.sh — sets up a Debian 13 or 12 machine for itanarabe, builds it, and runs the program or its checks.
# Without a command it says which there are (usage below).
#
# As root, or as a user who may use sudo: it installs packages and the built package with apt.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    cat <<'EOF'
./build.sh run     install what is missing, build, open the window
./build.sh test    install what is missing, build, run every test (also under sanitizers),
                   a bounded fuzz run and the format check; then build the package, install
                   it with apt, open it from its menu entry and as the command, purge it
./build.sh test-release  the same without the sanitizer and fuzz runs
./build.sh bench   install what is missing, build, run itanarabe-bench --both --repeat 3 and
                   itanarabe-picture-bench, then the paced window beside its floor and the speed
                   menu under Xvfb (bench/paced-under-xvfb.sh)
./build.sh package install what is missing, build build-deb/itanarabe_<version>_<arch>.deb
                   with debhelper and check it with lintian
EOF
}

# One package a line, each a name that Debian 13 and Debian 12 both have; what only one release
# has is added below by release.
packages=(
    cmake
    g++
    make
    pkg-config
    googletest
    libgtest-dev
    qt6-base-dev
    qt6-svg-dev
    libgl-dev
    fonts-ipafont-gothic
    qt6-wayland
    libcanberra-dev
    libcanberra-pulse
)
test_packages=(
    xvfb
    xauth
    xdotool
    x11-xserver-utils
    xclip
    imagemagick
    python3
    clang
    libclang-rt-dev
    desktop-file-utils
    weston
    pulseaudio
    pulseaudio-utils
    sound-theme-freedesktop
    dbus-daemon
    at-spi2-core
    python3-pyatspi
    orca
    openbox
    mutter
    kwin-wayland
    sway
)
package_packages=(
    debhelper
    dpkg-dev
    fakeroot
    lintian
    appstream
    desktop-file-utils
)
# The tree is formatted as clang-format 14 writes it (tools/check-format.sh), and only Debian 12 has
# that version; elsewhere the format check says it skipped.
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [ "$release" = 12 ]; then
    test_packages+=(clang-format-14)
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() { # folder, extra cmake options...
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# Builds the .deb into build-deb/ with debian/rules (dpkg-buildpackage would write beside the
# checkout) and prints its path last. lintian fails the build on any error or warning that
# debian/itanarabe.lintian-overrides does not explain. The package build runs the tests that need
# no server, unless the first argument is nocheck (when the suite has just run in full).
package() {
    local options="parallel=$jobs${1:+ $1}"
    local fake=()
    [ "$(id -u)" -eq 0 ] || fake=(fakeroot)
    "${fake[@]}" debian/rules clean >/dev/null
    rm -f build-deb/*.deb
    mkdir -p build-deb
    DEB_BUILD_OPTIONS="$options" debian/rules build >build-deb/build.log 2>&1 ||
        { tail -n 40 build-deb/build.log; exit 1; }
    DEB_BUILD_OPTIONS="$options" DEB_OUTPUT_DIR=build-deb "${fake[@]}" debian/rules binary >>build-deb/build.log 2>&1 ||
        { tail -n 40 build-deb/build.log; exit 1; }
    local deb
    deb=build-deb/itanarabe_$(dpkg-parsechangelog -S Version)_$(dpkg-architecture -q DEB_HOST_ARCH).deb
    lintian --fail-on error,warning "$deb" >&2
    echo "$deb"
}

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    build build
    cd build/bin
    exec ./itanarabe
    ;;
test | test-release)
    install_missing "${packages[@]}" "${test_packages[@]}" "${package_packages[@]}"
    if [ "$release" = 12 ]; then
        tools/check-format.sh
    else
        echo "check-format: skipped: the reference formatter clang-format-14 exists only on Debian 12"
    fi
    # The benches too, so that a change that breaks them fails here.
    build build -DITANARABE_BENCH=ON
    ctest --test-dir build --output-on-failure -j "$jobs"
    if [ "$1" = test ]; then
        # The same suite with AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first report.
        build build-sanitize -DITANARABE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
        # What Qt's and the system's libraries keep until exit is theirs, not the program's; each Qt
        # leaves something else, so each has its own suppressions.
        qt=$(qtpaths6 --qt-version)
        suppressions=$PWD/tools/lsan-suppressions-qt${qt%.*}.txt
        if [ ! -f "$suppressions" ]; then
            echo "No LeakSanitizer suppressions for Qt $qt: run the sanitizer suite without them, check that" >&2
            echo "every leak it reports is the libraries' own, and write them to $suppressions" >&2
            exit 1
        fi
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions="$suppressions" \
            ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
        fuzz/run-fuzz.sh build-fuzz "${FUZZ_SECONDS:-60}"
    fi
    deb=$(package nocheck)
    python3 tests/x11/package_test.py --deb "$deb"
    ;;
package)
    install_missing "${packages[@]}" "${package_packages[@]}"
    package
    ;;
bench)
    install_missing "${packages[@]}"
    build build -DITANARABE_BENCH=ON
    cd build/bin
    ./itanarabe-bench --both --repeat 3
    ./itanarabe-picture-bench
    install_missing xvfb
    ../../bench/paced-under-xvfb.sh ./itanarabe-bench 3 300
    ;;
*)
    usage
    exit 2
    ;;
esac
