#!/usr/bin/env bash
# Times the first run as a new user meets it. In a clean Debian 12 root holding what a new
# development machine has before any of our scripts runs (a minimal Debian with build-essential,
# cmake, git and ca-certificates, used as root), a fresh clone of this checkout's commit runs
# `bash scripts/run.sh`, timed from its start until the viewer's window is mapped on an X
# display: first with none of the programs' packages installed, then again, from a fresh clone
# (no build folder), with them present. With --peer REV, REV's run.sh is then timed the same way
# with everything REV's install-deps.sh installs already present (installed untimed).
#
# The root is made from the mirror this machine's apt sources name, once, and kept as a tarball
# in the work folder for later runs; the roots the runs use are removed at the end, their logs
# and a screenshot of each window are kept. The X server runs here, its socket shared with the
# root, and the window is found with xdotool.
#
# Usage, as root: bench/first_run/measure.sh [--jobs N] [--peer REV] [--work DIR]
#   --jobs N    CMAKE_BUILD_PARALLEL_LEVEL for the runs' builds (default: every processor)
#   --peer REV  also time REV's run.sh with its packages present (e.g. an older commit)
#   --work DIR  where the roots, logs and the base tarball go (default: build/first_run)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=
peer=
work=$repo/build/first_run
while [[ $# -gt 0 ]]; do
    case $1 in
        --jobs) jobs=$2 ;;
        --peer) peer=$(git -C "$repo" rev-parse --verify "$2^{commit}") ;;
        --work) work=$2 ;;
        *)
            sed -n 's/^# Usage, as root: /usage: /p' "${BASH_SOURCE[0]}" >&2
            exit 2
            ;;
    esac
    shift 2
done
[[ $(id -u) -eq 0 ]] || { echo "measure.sh: debootstrap and chroot need root" >&2; exit 1; }
for tool in debootstrap Xvfb xdotool; do
    command -v "$tool" >/dev/null ||
        { echo "measure.sh: $tool is missing: bash scripts/install-deps.sh" >&2; exit 1; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
suite=bookworm

# The Debian entries of this machine's apt sources, one "URI SUITE COMPONENTS..." a line, from
# both the one-line and the deb822 format.
host_debian_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] && sed -E -n 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] && awk '
            function flush(  s, u, i, j, ns, nu) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    ns = split(suites, s, " "); nu = split(uris, u, " ")
                    for (i = 1; i <= ns; i++) for (j = 1; j <= nu; j++) print u[j], s[i], components
                }
                types = uris = suites = components = enabled = ""
            }
            function value() { sub(/^[A-Za-z-]+:[[:space:]]*/, ""); return $0 }
            /^[[:space:]]*$/ { flush(); next }
            /^Types:/ { types = value() }
            /^URIs:/ { uris = value() }
            /^Suites:/ { suites = value() }
            /^Components:/ { components = value() }
            /^Enabled:/ { enabled = value() }
            END { flush() }' "$file"
    done
}
sources=$(host_debian_sources | awk -v suite="$suite" '$2 ~ "^" suite "(-updates|-security)?$"')
mirror=$(awk -v suite="$suite" '$2 == suite { print $1; exit }' <<<"$sources")
[[ -n $mirror ]] || { echo "measure.sh: no $suite entry in this machine's apt sources" >&2; exit 1; }

mounted=()
viewer=
xserver=
cleanup() {
    [[ -n $viewer ]] && kill "$viewer" 2>/dev/null && wait "$viewer" 2>/dev/null
    [[ -n $xserver ]] && kill "$xserver" 2>/dev/null && wait "$xserver" 2>/dev/null
    unmount_all
}
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
        umount -R "${mounted[i]}" || umount -R -l "${mounted[i]}"
    done
    mounted=()
}
trap cleanup EXIT

# What the chroot needs of this machine: its processes, devices, name service and X socket.
enter_mounts() {
    local root=$1 point
    mount -t proc proc "$root/proc" && mounted+=("$root/proc")
    for point in /sys /dev /tmp/.X11-unix; do
        mkdir -p "$root$point"
        mount --rbind "$point" "$root$point"
        mount --make-rslave "$root$point"
        mounted+=("$root$point")
    done
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}
remove_root() {
    end_processes_in "$1"
    unmount_all
    [[ -d $1 ]] && rm -rf --one-file-system "$1"
    return 0
}
# A new login's environment, and nothing of this one's.
root_environment=(/usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
in_root() { chroot "$1" "${root_environment[@]}" "${@:2}"; }
# Ends whatever still runs inside the root, which only this script started there.
end_processes_in() {
    local process pids=()
    for process in /proc/[0-9]*; do
        [[ $(readlink "$process/root" 2>/dev/null) == "$1" ]] && pids+=("${process#/proc/}")
    done
    [[ ${#pids[@]} -eq 0 ]] || kill "${pids[@]}" 2>/dev/null || true
}

# The new machine, made once: a minimal Debian with the four packages, brought up to date from
# the same sources as this machine, then without the package lists and the downloaded packages
# (the run's apt-get update and downloads count).
base=$work/base-$suite.tar
if [[ ! -f $base ]]; then
    root=$work/base
    remove_root "$root"
    echo "Making the new machine's root from $suite (untimed)..."
    debootstrap --variant=minbase --include=build-essential,cmake,git,ca-certificates \
        "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -20 "$work/debootstrap.log" >&2; exit 1; }
    awk '{ printf "deb %s %s", $1, $2; for (i = 3; i <= NF; i++) printf " %s", $i; print "" }' \
        <<<"$sources" >"$root/etc/apt/sources.list"
    enter_mounts "$root"
    in_root "$root" sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get -y -qq upgrade' \
        >>"$work/debootstrap.log" 2>&1
    in_root "$root" apt-get clean
    unmount_all
    rm -rf "${root:?}"/var/lib/apt/lists/*
    tar -C "$root" --numeric-owner -cf "$base.part" . && mv "$base.part" "$base"
    remove_root "$root"
fi

display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xserver=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done

# Prefixes each line with the seconds since the run started.
stamp() {
    local line us
    while IFS= read -r line; do
        us=$((${EPOCHREALTIME/./} - start_us))
        printf '%4d.%d %s\n' $((us / 1000000)) $((us / 100000 % 10)) "$line"
    done
}
# The seconds at the first log line matching a pattern, or "-".
seconds_at() { awk -v pattern="$2" '$0 ~ pattern { print $1; found = 1; exit } END { if (!found) print "-" }' "$1"; }

results=()
# Times `bash scripts/run.sh` of a fresh clone of REV in ROOT until the window is mapped.
time_first_run() {
    local root=$1 rev=$2 name=$3 log=$work/$3.log mapped
    rm -rf --one-file-system "$root/root/varnok"
    git clone --quiet "$repo" "$root/root/varnok"
    git -C "$root/root/varnok" checkout --quiet --detach "$rev"
    echo "Timing $name..."
    start_us=${EPOCHREALTIME/./}
    # Started as a simple command, not through a function, so that $! is the chroot: run.sh's
    # processes each exec the next, and the chroot becomes the viewer.
    chroot "$root" "${root_environment[@]}" DISPLAY=":$display" \
        ${jobs:+CMAKE_BUILD_PARALLEL_LEVEL=$jobs} \
        bash -c 'cd /root/varnok && exec bash scripts/run.sh' </dev/null > >(stamp >"$log") 2>&1 &
    viewer=$!
    until DISPLAY=":$display" xdotool search --onlyvisible --name Varnok >/dev/null 2>&1; do
        kill -0 "$viewer" 2>/dev/null || { echo "$name: run.sh ended without a window" >&2; tail -30 "$log" >&2; exit 1; }
        sleep 0.2
    done
    us=$((${EPOCHREALTIME/./} - start_us))
    mapped=$(printf '%d.%d' $((us / 1000000)) $((us / 100000 % 10)))
    sleep 1
    command -v import >/dev/null && import -display ":$display" -window root "$work/$name.png"
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true
    viewer=
    end_processes_in "$root"
    # The next run must not find this window.
    for _ in $(seq 100); do
        DISPLAY=":$display" xdotool search --name Varnok >/dev/null 2>&1 || break
        sleep 0.1
    done
    # The phases, from the log: the packages until CMake starts, its configuring until the build's
    # first step, the build until run.sh tells where the programs are.
    local configure build built
    configure=$(seconds_at "$log" '-- The CXX compiler identification')
    build=$(seconds_at "$log" '^ *[0-9.]+ [[]1/')
    built=$(seconds_at "$log" 'The viewer:')
    results+=("$(printf '%-40s %8s %9s %9s %9s' "$name" "$mapped" "$configure" "$build" "$built")")
}

root=$work/root
remove_root "$root"
mkdir -p "$root"
tar -C "$root" --numeric-owner -xpf "$base"
enter_mounts "$root"
time_first_run "$root" "$commit" "run.sh-packages-absent"
time_first_run "$root" "$commit" "run.sh-packages-present"
if [[ -n $peer ]]; then
    echo "Installing everything the peer's install-deps.sh installs (untimed)..."
    rm -rf --one-file-system "$root/root/varnok"
    git clone --quiet "$repo" "$root/root/varnok"
    git -C "$root/root/varnok" checkout --quiet --detach "$peer"
    in_root "$root" bash /root/varnok/scripts/install-deps.sh >"$work/peer-install.log" 2>&1
    time_first_run "$root" "$peer" "peer-${peer:0:7}-run.sh-packages-present"
fi
remove_root "$root"

{
    echo "first run of $commit, nproc $(nproc), build jobs ${jobs:-every processor}"
    echo "seconds from the start of bash scripts/run.sh (fresh clone, as root in a $suite root)"
    printf '%-40s %8s %9s %9s %9s\n' run "window" "cmake at" "build at" "built at"
    printf '%s\n' "${results[@]}"
} | tee "$work/summary.txt"
