#!/bin/sh
# Measures launcher-pack on the crafted inputs of the tests: files whose fields claim far more
# than they hold. Prints the table and writes it to bench/crafted.md, whose last column says
# whether each case ended within 64 MiB and 1 s. Only a case that exits with another status
# than expected fails the run: times are the machine's, not a verdict on the code.
# Usage: bench/crafted.sh   (in the build/ of the README's "Building"; BENCH_BUILD_DIR names another)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j 4 --target launcher launcher-pack bench_crafted_inputs >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
"$build/bench/bench_crafted_inputs" "$build/launcher-pack" "$build/launcher-stub.exe" "$build/demo/setup.exe" \
    "$work" >"$work/table.md" || status=$?
{
    echo "# Crafted inputs"
    echo
    echo "Made by \`bench/crafted.sh\` on $(nproc) CPUs (load average $(cut -d " " -f 1-3 /proc/loadavg)),"
    echo "$(uname -sr). Each case runs once; the peak resident size is the kernel's (ru_maxrss), the"
    echo "time the wall clock's from fork to exit. The inputs are those of the tests' crafted cases."
    echo
    cat "$work/table.md"
} >"$root/bench/crafted.md"
cat "$work/table.md"
echo "written: bench/crafted.md"
exit $status
