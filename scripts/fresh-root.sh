#!/bin/bash
# Runs a command in a fresh Debian 12 machine: a debootstrap minbase root with git and
# ca-certificates and nothing else, as a new user's. The root is made once per machine and
# kept as a tarball; each run unpacks it anew into a temporary folder, clones this tree's
# committed HEAD into /root/setup-launcher and runs the command there as root, with the
# environment of a fresh login. The root goes away when the command ends, whatever its end.
#
#   scripts/fresh-root.sh 'scripts/demo.sh && scripts/test.sh'
#
# FRESH_ROOT_CACHE   where the tarball is kept (/var/cache/setup-launcher)
# FRESH_ROOT_TMP     where each run's root is unpacked (/var/tmp)
#
# Needs root. The host's apt sources and its trusted certificates are copied in, so the root
# reaches the package registries the way the host does.
set -eu
if [ $# -ne 1 ]; then
    echo "usage: fresh-root.sh COMMAND (one argument, run by sh in the clone)" >&2
    exit 2
fi
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
tree=$(cd "$(dirname "$0")/.." && pwd)
cache=${FRESH_ROOT_CACHE:-/var/cache/setup-launcher}
suite=bookworm
include=git,ca-certificates
tarball=$cache/$suite-minbase-$(echo "$include" | tr , -).tar
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

since=$SECONDS
say() { echo "fresh-root.sh: $* ($((SECONDS - since)) s)" >&2; }

make_tarball() {
    command -v debootstrap >/dev/null ||
        { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap; }
    mkdir -p "$cache"
    local work
    work=$(mktemp -d "$cache/make.XXXXXX")
    say "making the $suite root once, into $tarball"
    # In a mount namespace of its own: what debootstrap mounts in the root goes with it.
    if ! unshare --mount --propagation private debootstrap --variant=minbase --include="$include" \
        "$suite" "$work/root" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -n 30 "$work/debootstrap.log" >&2
        [ -f "$work/root/debootstrap/debootstrap.log" ] && tail -n 30 "$work/root/debootstrap/debootstrap.log" >&2
        echo "fresh-root.sh: debootstrap of $suite from $mirror failed" >&2
        rm -rf --one-file-system "$work"
        exit 1
    fi
    rm -rf "$work/root/var/cache/apt/archives/"*.deb
    tar --numeric-owner -C "$work/root" -cf "$work/root.tar" .
    mv "$work/root.tar" "$tarball"
    rm -rf --one-file-system "$work"
    say "made $tarball"
}
[ -f "$tarball" ] || make_tarball

root=
child=
cleanup() {
    trap - EXIT INT TERM HUP
    # The command runs as the first process of its own PID namespace: killing it ends every
    # process left inside (a Wine server, say), and with them the namespace's mounts.
    if [ -n "$child" ]; then
        kill -KILL "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    if [ -n "$root" ] && [ -d "$root" ]; then
        if grep -q " $root/" /proc/self/mountinfo; then
            echo "fresh-root.sh: something is still mounted under $root; left in place" >&2
        else
            rm -rf --one-file-system "$root"
            rm -f "$root.owner"
            say "removed $root"
        fi
    fi
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM HUP

tmp=${FRESH_ROOT_TMP:-/var/tmp}
mkdir -p "$tmp"
# The roots of runs that were killed outright (SIGKILL) and could not remove their own.
for owner in "$tmp"/fresh-root.*.owner; do
    [ -f "$owner" ] && ! kill -0 "$(cat "$owner")" 2>/dev/null || continue
    stale=${owner%.owner}
    grep -q " $stale/" /proc/self/mountinfo || { rm -rf --one-file-system "$stale" && rm -f "$owner"; }
done
root=$(mktemp -d "$tmp/fresh-root.XXXXXX")
echo $$ >"$root.owner"
tar --numeric-owner -C "$root" -xf "$tarball"
# The host's ways to the registries: its apt sources and settings, and its trusted certificates
# (kept in the bundle also when a package install rebuilds it).
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
cp /etc/apt/apt.conf.d/99artifact-registry "$root/etc/apt/apt.conf.d/" 2>/dev/null || true
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
cp /etc/ssl/certs/ca-certificates.crt "$root/usr/local/share/ca-certificates/host.crt"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
git clone -q --no-hardlinks "$tree" "$root/root/setup-launcher"
say "unpacked a fresh root in $root, with a clone of $(git -C "$tree" rev-parse --short HEAD)"

# A fresh login's environment: no TMPDIR, no variables of the caller's but CI.
env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root LOGNAME=root
    SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb)
[ -n "${CI:-}" ] && env+=("CI=$CI")
unshare --mount --pid --fork --kill-child --propagation private /bin/sh -c '
    set -e
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    exec chroot "$root" /usr/bin/env -i "$@"
' sh "$root" "${env[@]}" /bin/sh -c 'cd /root/setup-launcher && exec sh -c "$1"' sh "$1" </dev/null &
child=$!
status=0
wait "$child" || status=$?
child=
say "the command exited with status $status"
exit "$status"
