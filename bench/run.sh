#!/bin/sh
# Measures the launcher and launcher-pack under Wine against the machine's own floors, prints
# the table and writes it to bench/results.md, into the README, and as the chart
# bench/extraction.png. Usage: bench/run.sh   (BENCH_BUILD_DIR, BENCH_RUNS to override)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
"$root/scripts/ensure-packages.sh" $BUILD_PACKAGES wine wine32:i386 hyperfine time gnuplot-nox
build=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${BENCH_RUNS:-5}
latency_runs=20
# Other work on the machine shows in every time below.
load_average=$(cut -d " " -f 1-3 /proc/loadavg)

echo "building in $build"
cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target launcher launcher-pack bench_programs >/dev/null
pack=$build/launcher-pack
tick=$build/bench/bench_tick
empty=$build/bench/empty.exe
mapped_write=$build/bench/bench_mapped_write

export WINEPREFIX="$build/bench/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$build/bench/work
temp=$WINEPREFIX/drive_c/bench-temp
rm -rf "$work"
mkdir -p "$work"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
fi
# One server for the whole run, so that no case pays for starting it.
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work" "$temp"' EXIT
# The relay log holds only the calls that mark the moments measured.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f \
    /d 'user32.LoadCursorA;KERNEL32.CreateProcessA;KERNEL32.ExitProcess' >/dev/null 2>&1
for name in TEMP TMP; do
    wine reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d 'C:\bench-temp' /f >/dev/null 2>&1
done
mkdir -p "$temp"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -n | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Milliseconds of Wine's clock at the first (or, with "last", the last) call of FUNCTION that
# a program made from its own image, in a +timestamp,+relay log.
relay_ms() {
    grep -a -E "^ *[0-9]+\.[0-9]+:[0-9a-f]+:Call $2\(.*\) ret=00[4-9a-f][0-9a-f]{5}\$" "$1" |
        if [ "${3:-first}" = last ]; then tail -n 1; else head -n 1; fi |
        awk -F: '{ printf "%.0f\n", $1 * 1000 }'
}

# Runs a program under Wine with a relay log, after emptying the temporary directory and
# flushing earlier writes; prints the host's clock at its start, on Wine's time base.
relay_run() {
    rm -f "$temp"/*
    sync
    started=$("$tick")
    WINEDEBUG=+timestamp,+relay wine "$1" >/dev/null 2>"$2" || true
    echo "$started"
}

# Medians of hyperfine runs, in milliseconds: one line per command.
hyperfine_ms() {
    out=$1
    shift
    hyperfine --style none --runs "$runs" --export-csv "$work/hyperfine.csv" "$@" >/dev/null
    awk -F, 'NR > 1 { printf "%.1f\n", $4 * 1000 }' "$work/hyperfine.csv" >"$out"
}

echo "making the payloads"
# demo: the build's launcher and its ten files. big: setup.exe and three files, 256 MiB.
demo_files=$(find "$build/demo" -maxdepth 1 -type f | sort)
mkdir "$work/big" "$work/gib"
cp "$build/demo/setup.exe" "$work/big/" && cp "$build/demo/setup.exe" "$work/gib/"
head -c 1G /dev/urandom >"$work/gib/data.cab"
third=$((256 * 1024 * 1024 / 3))
for i in 1 2 3; do
    dd if="$work/gib/data.cab" of="$work/big/data$i.cab" bs=1M iflag=skip_bytes,count_bytes \
        skip=$((i * third)) count=$third status=none
done
"$pack" pack -o "$work/big.exe" "$work/big"
payload_kib() { du -k --apparent-size -c "$@" | tail -n 1 | cut -f 1; }
big_kib=$(payload_kib "$work"/big/*)

echo "extraction: cp of the same files, the empty program and the launchers, $runs runs each"
# Side by side in each round, so that the file system's slow moments fall on every case.
ms_since() { awk -v a="$("$tick")" -v b="$1" 'BEGIN { printf "%.1f\n", a - b }'; }
i=0
while [ "$i" -lt "$runs" ]; do
    started=$(relay_run "$empty" "$work/relay.log")
    echo $(($(relay_ms "$work/relay.log" KERNEL32.ExitProcess) - ${started%.*})) >>"$work/empty.ms"
    for case in demo big; do
        exe=$work/big.exe files=$(echo "$work"/big/*)
        [ "$case" = demo ] && exe=$build/launcher.exe files=$(echo $demo_files)
        rm -f "$temp"/*
        sync
        started=$("$tick")
        cp $files "$temp/"
        ms_since "$started" >>"$work/cp-$case.ms"
        rm -f "$temp"/*
        sync
        "$mapped_write" "$temp" $files >>"$work/mapped-$case.ms"
        started=$(relay_run "$exe" "$work/relay.log")
        echo $(($(relay_ms "$work/relay.log" KERNEL32.CreateProcessA) - ${started%.*})) >>"$work/$case.ms"
    done
    i=$((i + 1))
done
cp_demo=$(median <"$work/cp-demo.ms")
cp_big=$(median <"$work/cp-big.ms")
mapped_big=$(median <"$work/mapped-big.ms")
empty_ms=$(median <"$work/empty.ms")
demo_ms=$(median <"$work/demo.ms")
big_ms=$(median <"$work/big.ms")
demo_ratio=$(ratio $((demo_ms - empty_ms)) "$cp_demo")
big_ratio=$(ratio $((big_ms - empty_ms)) "$cp_big")

echo "memory: peak resident size of the 256 MiB launcher, $runs runs"
i=0
while [ "$i" -lt "$runs" ]; do
    rm -f "$temp"/*
    /usr/bin/time -f %M -o "$work/time" wine "$work/big.exe" >/dev/null 2>&1 || true
    cat "$work/time" >>"$work/rss.kib"
    i=$((i + 1))
done
rss_kib=$(median <"$work/rss.kib")

echo "idle: the launcher's CPU time while its child sleeps 10 s, 3 runs"
mkdir "$work/idle"
cp "$build/demo/setup.exe" "$work/idle/"
echo "sleep 10000" >"$work/idle/setup-options.txt"
"$pack" pack -o "$work/idle.exe" "$work/idle"
# Nanoseconds on a CPU of every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n }'; }
await_record() {
    until grep -qs "$1" "$temp/setup-record.txt"; do sleep 0.02; done
}
for run in 1 2 3; do
    rm -f "$temp"/*
    wine "$work/idle.exe" >/dev/null 2>&1 &
    pid=$!
    await_record '^start'
    before=$(cpu_ns "$pid")
    await_record '^end-tick'
    after=$(cpu_ns "$pid")
    wait "$pid" || true
    awk -v a="$after" -v b="$before" 'BEGIN { printf "%.1f\n", (a - b) / 1e6 }' >>"$work/idle.ms"
done
idle_ms=$(median <"$work/idle.ms")
idle_max=$(maximum <"$work/idle.ms")

echo "latency: from the child's end to the launcher's, $latency_runs runs"
# Children that sleep from 100 to 347 ms, so that they end at every point of a poll period.
i=0
while [ "$i" -lt "$latency_runs" ]; do
    dir=$work/latency$i
    mkdir "$dir"
    cp "$build/demo/setup.exe" "$dir/"
    echo "sleep $((100 + 13 * i))" >"$dir/setup-options.txt"
    "$pack" pack -o "$dir.exe" "$dir"
    relay_run "$dir.exe" "$work/relay.log" >/dev/null
    child_end=$(sed -n 's/^end-tick=\([0-9]*\).*/\1/p' "$temp/setup-record.txt")
    echo $(($(relay_ms "$work/relay.log" KERNEL32.ExitProcess last) - child_end)) >>"$work/latency.ms"
    i=$((i + 1))
done
latency_ms=$(median <"$work/latency.ms")
latency_max=$(maximum <"$work/latency.ms")
latency_min=$(sort -n "$work/latency.ms" | head -n 1)

echo "packing: launcher-pack pack of 1 GiB against cp, $runs runs each"
rm -rf "$temp"
mkdir "$work/copy"
hyperfine_ms "$work/pack.ms" --prepare "rm -f '$work'/copy/* '$work/gib.exe'; sync" \
    "cp '$work'/gib/* '$work/copy/'" "'$pack' pack -o '$work/gib.exe' '$work/gib'"
cp_gib=$(sed -n 1p "$work/pack.ms")
pack_gib=$(sed -n 2p "$work/pack.ms")
i=0
while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -f %M -o "$work/time" "$pack" pack -o "$work/gib.exe" "$work/gib"
    cat "$work/time" >>"$work/pack.kib"
    i=$((i + 1))
done
pack_kib=$(median <"$work/pack.kib")

# The stub's bytes, section by section, as they lie in the file.
stub=$build/launcher-stub.exe
stub_bytes=$(stat -c %s "$stub")
sections=
previous=
i686-w64-mingw32-objdump -h "$stub" | awk '$1 ~ /^[0-9]+$/ && $6 != "00000000" { print $2, $3, $6 }' \
    >"$work/sections"
while read -r name used offset; do
    if [ -z "$previous" ]; then
        sections="headers $((0x$offset))"
    else
        sections="$sections, $previous $((0x$offset - previous_offset))"
    fi
    previous="$name ($((0x$used)) used)" previous_offset=$((0x$offset))
done <"$work/sections"
sections="$sections, $previous $((stub_bytes - previous_offset))"
own_code=$(i686-w64-mingw32-size "$build/win/start.o" "$build/win/launcher.o" "$build/win/file_table.o" |
    awk 'NR > 1 { n += $1 } END { print n }')

pass() { if awk "BEGIN { exit !($1) }"; then echo yes; else echo "**no**"; fi; }
table=$work/table.md
cat >"$table" <<EOF
| figure | goal | measured | met |
|---|---|---|---|
| stub size | ≤ 16384 bytes | $stub_bytes bytes | $(pass "$stub_bytes <= 16384") |
| extraction, demo payload ($(echo $demo_files | wc -w) files, $(mib "$(payload_kib $demo_files)") MiB) | — | launcher $demo_ms ms, empty program $empty_ms ms, cp $cp_demo ms: ratio $demo_ratio | — |
| extraction, 256 MiB payload (4 files) | ratio ≤ 1.5 | launcher $big_ms ms, empty program $empty_ms ms, cp $cp_big ms: ratio $big_ratio | $(pass "$big_ratio <= 1.5") |
| the same files written natively from a mapping, as the launcher writes them | — | $mapped_big ms: ratio $(ratio "$mapped_big" "$cp_big") to cp; the launcher takes $(ratio $((big_ms - empty_ms)) "$mapped_big") times this | — |
| peak resident size, 256 MiB payload | ≤ payload + 16 MiB = $(mib $((big_kib + 16384))) MiB | $(mib "$rss_kib") MiB | $(pass "$rss_kib <= $big_kib + 16384") |
| CPU time while the child sleeps 10 s | < 50 ms | median $idle_ms ms, max $idle_max ms | $(pass "$idle_max < 50") |
| child's end to launcher's end ($latency_runs runs) | 200–400 ms | median $latency_ms ms, min $latency_min ms, max $latency_max ms | $(pass "$latency_min >= 200 && $latency_max <= 400") |
| pack 1 GiB | ratio ≤ 1.3 | pack $pack_gib ms, cp $cp_gib ms: ratio $(ratio "$pack_gib" "$cp_gib") | $(pass "$pack_gib <= 1.3 * $cp_gib") |
| pack 1 GiB, peak resident size | ≤ 64 MiB | $(mib "$pack_kib") MiB | $(pass "$pack_kib <= 65536") |
EOF

cat >"$root/bench/results.md" <<EOF
# Benchmark results

Made by \`bench/run.sh\` on $(nproc) CPUs (load average $load_average at the start),
$(wine --version), $(uname -sr); medians of $runs runs unless said otherwise.

$(cat "$table")

![extraction](extraction.png)

Single runs, in ms, round by round: 256 MiB launcher $(echo $(cat "$work/big.ms")), its cp
$(echo $(cat "$work/cp-big.ms")), native writes from a mapping $(echo $(cat "$work/mapped-big.ms")); demo launcher $(echo $(cat "$work/demo.ms")), its cp
$(echo $(cat "$work/cp-demo.ms")); empty program $(echo $(cat "$work/empty.ms")).

**Stub**: $sections. Its objects (entry point, launcher, table reader) hold $own_code bytes of
code and data; it links no C runtime start-up, and imports its file calls from msvcrt.dll.
Every section takes whole 512-byte blocks of the file.

**How the times are taken.** Wine's clock (GetTickCount, and the \`+timestamp\` of its debug
log) is the host's raw monotonic clock, so a host program (\`bench/tick.cpp\`) notes it just
before \`wine\` starts and the relay log (limited to three functions) gives the moments inside.
*Launcher*: from its start to its call of \`CreateProcessA\`. *Empty program*
(\`bench/empty.cpp\`, built like the launcher): from its start to the runtime's call of
\`ExitProcess\`, the start-up every program pays. The extraction ratio is (launcher − empty program) /
cp, where cp copies the same files into the same directory, timed by the same clock in the
same round. cp copies in the kernel (\`copy_file_range\`); a program that writes from memory
cannot, so \`bench/mapped_write.cpp\` writes the same files natively the launcher's way (each
mapped, then handed to one \`fwrite\`): the floor for the launcher's method, without Wine.
Before each run the directory is
emptied and \`sync\` flushes earlier writes; one wineserver serves the whole run. *Memory*: the
peak resident size from \`/usr/bin/time\`. *Idle*: the CPU time of the launcher's threads
(\`/proc/PID/task/*/schedstat\`) between the child's record of its start and of its end.
*Latency*: the child's \`end-tick\` against the launcher's call of \`ExitProcess\`, with children that
sleep 100 to 347 ms. *Packing*: hyperfine, \`launcher-pack pack\` against cp of the same two
files, peak size from \`/usr/bin/time\`.
EOF

# The chart: each payload's extraction time beside its cp floor.
gnuplot <<EOF
set terminal png size 640,360
set output "$root/bench/extraction.png"
set title "Extraction under Wine: launcher - empty program, against cp"
set style data histograms
set style fill solid border -1
set ylabel "ms"
set yrange [0:*]
set key top left reverse Left
\$d << END
"demo (1.8 MB)" $cp_demo $(median <"$work/mapped-demo.ms") $((demo_ms - empty_ms))
"256 MiB" $cp_big $mapped_big $((big_ms - empty_ms))
END
plot \$d using 2:xtic(1) title "cp", '' using 3 title "native writes from a mapping", \\
    '' using 4 title "launcher - empty program"
EOF

# The README shows the latest table between its markers.
awk -v table="$table" '
    /<!-- bench:end -->/ { skip = 0 }
    !skip { print }
    /<!-- bench:begin -->/ { while ((getline line < table) > 0) print line; skip = 1 }
' "$root/README.md" >"$work/README.md" && cat "$work/README.md" >"$root/README.md"

echo
cat "$table"
echo
echo "written: bench/results.md, bench/extraction.png, README.md"
