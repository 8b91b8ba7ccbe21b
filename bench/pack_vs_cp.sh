#!/bin/sh
# How long launcher-pack pack takes, and how much memory it needs, against cp of the same
# bytes. Usage: bench/pack_vs_cp.sh [BUILD_DIR [MIB]]   (defaults: build, 1024)
set -eu
build=$(cd "${1:-build}" && pwd)
mib=${2:-1024}
work=$(mktemp -d "${TMPDIR:-$build}/pack-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/in"
cp "$build/demo/setup.exe" "$work/in/setup.exe"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/in/data.cab"

# Seconds and peak resident kilobytes of a command, its output removed afterwards.
measure() {
    out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@"
    rm -f "$out"
    cat "$work/time"
}

# Each in turn, three times, keeping the fastest: writeback of one run slows the next.
cat "$work/in/data.cab" >/dev/null
cp_seconds=999999 pack_seconds=999999
for run in 1 2 3; do
    sync
    set -- $(measure "$work/copy" cp "$work/in/data.cab" "$work/copy")
    cp_kib=$2
    cp_seconds=$(awk -v a="$1" -v b="$cp_seconds" 'BEGIN { print (a < b ? a : b) }')
    sync
    set -- $(measure "$work/out.exe" "$build/launcher-pack" pack -o "$work/out.exe" "$work/in")
    pack_kib=$2
    pack_seconds=$(awk -v a="$1" -v b="$pack_seconds" 'BEGIN { print (a < b ? a : b) }')
done

echo "payload:       $mib MiB"
echo "cp:            $cp_seconds s, peak $cp_kib KiB resident"
echo "launcher-pack: $pack_seconds s, peak $pack_kib KiB resident"
awk -v p="$pack_seconds" -v c="$cp_seconds" 'BEGIN { if (c > 0) printf "ratio:         %.2f\n", p / c }'
