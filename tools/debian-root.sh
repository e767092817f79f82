#!/usr/bin/env bash
# debian-root.sh — runs steps in a fresh Debian 12 or 13 root made with debootstrap, then removes the root.
#
#   tools/debian-root.sh RELEASE STEP...
#
#   RELEASE      bookworm (12) or trixie (13)
#   package      what a build daemon does: build-essential and the Build-Depends alone (apt-get
#                build-dep ./, no Recommends), then dpkg-buildpackage -b -uc -us as the user, its
#                build-time tests included; the .deb and build.log land in the user's home there
#   autopkgtest  debian/tests against the package the package step built, installed with apt
#                (autopkgtest's null runner, as root in the root); needs package first
#   COMMAND      anything else is build.sh's command (run, test, test-release...), as the user
#
# The steps run in order in the same root: a package step given first sees nothing but what
# debootstrap put there. Run as root: debootstrap, chroot and mount need it. The root is made
# from the Debian mirror that this machine's apt sources use, in a new folder under /var/tmp
# (ROOT_PARENT sets another). This checkout's files (tracked, and new ones git does not ignore) are
# copied in, and build.sh runs there as a user who may use sudo, so it installs what it needs with
# its own package lists, as on a fresh machine. Whatever way the script ends, the processes left in
# the root are stopped, its mounts undone and the root deleted.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
name=debian-root
case "${1:-}" in
bookworm | 12) suite=bookworm release=12 ;;
trixie | 13) suite=trixie release=13 ;;
*)
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
shift
if [ $# -eq 0 ]; then
    echo "$name: no step given" >&2
    exit 2
fi
steps=("$@")
user=builder

if [ "$(id -u)" -ne 0 ]; then
    echo "$name: run as root (debootstrap, chroot and mount need it)" >&2
    exit 2
fi

# The first source of the host's own release with the main component, in either format apt reads;
# the security archive is found the same way. Other vendors' sources are not Debian's: skipped.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
find_uri() { # suite
    local want=$1 f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v want="$want" '$1 == "deb" {
            i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
            if ($(i + 1) == want) for (c = i + 2; c <= NF; c++) if ($c == "main") { print $i; exit }
        }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v want="$want" 'BEGIN { RS = ""; FS = "\n" } {
            types = uris = suites = comps = ""
            for (l = 1; l <= NF; l++) {
                if ($l ~ /^Types:/) types = $l; if ($l ~ /^URIs:/) uris = $l
                if ($l ~ /^Suites:/) suites = $l; if ($l ~ /^Components:/) comps = $l
            }
            if (types ~ /[ \t]deb([ \t]|$)/ && (suites " ") ~ ("[ \t]" want "[ \t]") && (comps " ") ~ /[ \t]main[ \t]/) {
                split(uris, u, /[ \t]+/); print u[2]; exit
            }
        }' "$f"
    done
}
mirror=$(find_uri "$host_suite" | head -n 1)
security=$(find_uri "$host_suite-security" | head -n 1)
if [ -z "$host_suite" ] || [ -z "$mirror" ]; then
    echo "$name: no Debian source for ${host_suite:-this release} with main in /etc/apt/sources.list*" >&2
    exit 1
fi

if ! command -v debootstrap >/dev/null 2>&1; then
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
        debootstrap
fi

work=$(realpath "$(mktemp -d "${ROOT_PARENT:-/var/tmp}/itanarabe-$suite.XXXXXX")")
root=$work/root
mounted=()

# Processes whose root is ours: only what this run started in there can have it.
stop_processes_in_root() {
    local signal=$1 link pid found=1
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
        kill "-$signal" "$pid" 2>/dev/null && found=0
    done
    return $found
}

cleanup() {
    local status=$? i left
    trap - EXIT INT TERM HUP
    set +e
    if [ -d "$root" ]; then
        if stop_processes_in_root TERM; then
            for _ in 1 2 3 4 5 6 7 8 9 10; do
                sleep 0.5
                stop_processes_in_root 0 || break
            done
            stop_processes_in_root KILL && sleep 0.5
        fi
    fi
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" || umount -l "${mounted[i]}" || echo "$name: could not unmount ${mounted[i]}" >&2
    done
    left=$(awk -v r="$root/" 'index($5 "/", r) == 1 { print $5 }' /proc/self/mountinfo)
    if [ -n "$left" ]; then
        # Deleting through a mount would delete the host's own files: leave the folder and say so.
        echo "$name: still mounted, $work left in place:" >&2
        echo "$left" >&2
        [ "$status" -ne 0 ] || status=1
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mount_in_root() { # what, mount arguments...
    local target=$root/$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

echo "$name: making a Debian $release ($suite) root in $root"
start=$SECONDS
debootstrap --variant=minbase --include=sudo,ca-certificates "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
{
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "$name: debootstrap took $((SECONDS - start)) s"

mount_in_root proc -t proc proc
mount_in_root sys -t sysfs -o ro,nosuid,nodev,noexec sysfs
mount_in_root dev --bind /dev
mount_in_root dev/pts --bind /dev/pts
mount_in_root dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs

# A user as on a developer's machine: build.sh reaches apt through sudo.
chroot "$root" useradd --create-home --shell /bin/bash "$user"
echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"
home=/home/$user
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$root$home" -xf - --one-top-level=itanarabe
chroot "$root" chown -R "$user:$user" "$home/itanarabe"

in_root() { # user (or root), command...
    local who=$1 dir=$home
    shift
    [ "$who" != root ] || dir=/root
    # In the background, so that a signal to this script runs its trap at once: bash runs a trap
    # only once the command in the foreground has ended.
    chroot --userspec="$who:$who" "$root" /usr/bin/env -i HOME="$dir" USER="$who" LOGNAME="$who" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive ${CI:+CI="$CI"} ${FUZZ_SECONDS:+FUZZ_SECONDS="$FUZZ_SECONDS"} \
        "$@" </dev/null &
    wait $!
}

apt_in_root() {
    in_root root apt-get -o DPkg::Lock::Timeout=900 -o APT::Install-Recommends=false -q "$@"
}

jobs=$(nproc 2>/dev/null || echo 2)
for step in "${steps[@]}"; do
    step_start=$SECONDS
    echo "$name: $step in Debian $(cat "$root/etc/debian_version")"
    case "$step" in
    package)
        apt_in_root update >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
        apt_in_root install -y build-essential >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
        in_root root /bin/sh -c 'cd "$1" && exec apt-get -o DPkg::Lock::Timeout=900 \
            -o APT::Install-Recommends=false -q -y build-dep ./' sh "$home/itanarabe" >>"$work/apt.log" 2>&1 ||
            { tail -n 30 "$work/apt.log" >&2; exit 1; }
        echo "$name: build-essential and the Build-Depends installed after $((SECONDS - step_start)) s"
        build_start=$SECONDS
        in_root "$user" /bin/sh -c 'cd "$HOME/itanarabe" && exec dpkg-buildpackage -b -uc -us -j"$1"' sh "$jobs" \
            >"$root$home/build.log" 2>&1 || { tail -n 60 "$root$home/build.log" >&2; exit 1; }
        grep -E '^(100% tests passed|[0-9]+% tests passed).*' "$root$home/build.log" || true
        echo "$name: dpkg-buildpackage -b took $((SECONDS - build_start)) s"
        ;;
    autopkgtest)
        deb=$(ls "$root$home"/itanarabe_*.deb 2>/dev/null | head -n 1)
        if [ -z "$deb" ]; then
            echo "$name: no package to test: the package step comes first" >&2
            exit 1
        fi
        apt_in_root install -y autopkgtest >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
        # Every test runs and passes: a skipped one (status 2) fails this step too.
        in_root root autopkgtest --output-dir=/root/autopkgtest "${deb#"$root"}" "$home/itanarabe/" -- null \
            >"$work/autopkgtest.log" 2>&1 || {
            status=$?
            tail -n 80 "$work/autopkgtest.log" >&2
            echo "$name: autopkgtest failed with status $status" >&2
            exit 1
        }
        sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log" | sed 1d
        ;;
    *)
        in_root "$user" /bin/bash -c 'cd "$HOME/itanarabe" && exec ./build.sh "$1"' build.sh "$step"
        ;;
    esac
    echo "$name: $step passed in Debian $release after $((SECONDS - step_start)) s"
done
echo "$name: all steps passed in Debian $release after $((SECONDS - start)) s"
