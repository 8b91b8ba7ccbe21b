#!/bin/sh
# Measures the launcher and launcher-pack under Wine against the machine's own floors, prints
# the table and writes it, with how each figure is taken, to bench/results.md and the chart
# bench/extraction.png. Usage: bench/run.sh   (BENCH_BUILD_DIR, BENCH_RUNS to override)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages.sh" BENCH_PACKAGES
build=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${BENCH_RUNS:-15}
latency_runs=20
# Other work on the machine shows in every time below.
load_before=$(cut -d " " -f 1-3 /proc/loadavg)

fail() {
    echo "bench/run.sh: $*" >&2
    exit 1
}

echo "building in $build"
cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target launcher launcher-pack bench_programs >/dev/null
pack=$build/launcher-pack
tick=$build/bench/bench_tick
mapped_write=$build/bench/bench_mapped_write

WINEPREFIX=$build/bench/wine-prefix
. "$root/scripts/wine-env.sh"
work=$build/bench/work
temp=$WINEPREFIX/drive_c/bench-temp
rm -rf "$work" "$temp"
mkdir -p "$work" "$temp"
trap 'wine_stop; rm -rf "$work" "$temp"' EXIT
# The relay log holds only the calls that mark the moments measured.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f \
    /d 'KERNEL32.CreateProcessA;KERNEL32.ExitProcess' >/dev/null 2>&1 ||
    fail "cannot limit the relay log in $WINEPREFIX"
wine_set_temp 'C:\bench-temp' || fail "cannot set TEMP in $WINEPREFIX"

# Of the numbers in FILE, one a line: the median, the minimum and the maximum.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -n "$1" | head -n 1; }
maximum() { sort -n "$1" | tail -n 1; }
spread() { echo "$(minimum "$1")–$(maximum "$1")"; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
payload_kib() { du -k --apparent-size -c "$@" | tail -n 1 | cut -f 1; }

# Milliseconds of Wine's clock at the first (or, with "last", the last) call of FUNCTION that
# a program made from its own image, in a +timestamp,+relay log.
relay_ms() {
    moment=$(grep -a -E "^ *[0-9]+\.[0-9]+:[0-9a-f]+:Call $2\(.*\) ret=00[4-9a-f][0-9a-f]{5}\$" "$1" |
        if [ "${3:-first}" = last ]; then tail -n 1; else head -n 1; fi |
        awk -F: '{ printf "%.0f\n", $1 * 1000 }')
    [ -n "$moment" ] || fail "no call of $2 in the relay log $1"
    echo "$moment"
}

# Empties the temporary directory and flushes earlier writes, so that no run pays for another.
fresh_temp() {
    rm -f "$temp"/*
    sync
}

# Runs a launcher under Wine with a relay log; prints the host's clock at its start, on Wine's
# time base. A launcher that did not start its setup.exe (exit status other than 1) ends the
# benchmark.
relay_run() {
    started=$("$tick")
    status=0
    WINEDEBUG=+timestamp,+relay wine "$1" >/dev/null 2>"$2" || status=$?
    [ "$status" -eq 1 ] || fail "$1 exited with status $status, not 1: its setup.exe did not run"
    echo "${started%.*}"
}

# Timed runs, each printing its milliseconds.
# launcher_ms EXE: from the launcher's start to its call of CreateProcessA.
launcher_ms() {
    started=$(relay_run "$1" "$work/relay.log")
    created=$(relay_ms "$work/relay.log" KERNEL32.CreateProcessA)
    echo $((created - started))
}
# cp_ms FILE...: cp of the files into the temporary directory, on the same clock.
cp_ms() {
    started=$("$tick")
    cp "$@" "$temp/"
    awk -v a="$("$tick")" -v b="$started" 'BEGIN { printf "%.1f\n", a - b }'
}
# mapped_write DIR FILE... times itself.

# block OUT RUN...: runs of one kind, one after another. One untimed run first brings their
# files into the page cache; then BENCH_RUNS runs, each after fresh_temp, append to OUT.
block() {
    out=$1
    shift
    i=-1
    while [ "$i" -lt "$runs" ]; do
        fresh_temp
        took=$("$@")
        [ "$i" -ge 0 ] && echo "$took" >>"$out"
        i=$((i + 1))
    done
}

echo "making the payloads"
# demo: the build's demo files. big: setup.exe and three files of 256 MiB in all. floor:
# setup.exe alone, the same launcher's start-up, cursor calls and start of its child.
demo_files=$(find "$build/demo" -maxdepth 1 -type f | sort)
demo_beyond=$(find "$build/demo" -maxdepth 1 -type f ! -name setup.exe | sort)
mkdir "$work/demo" "$work/big" "$work/gib" "$work/floor"
cp $demo_files "$work/demo/"
for dir in big gib floor; do cp "$build/demo/setup.exe" "$work/$dir/"; done
head -c 1G /dev/urandom >"$work/gib/data.cab"
third=$((256 * 1024 * 1024 / 3))
for i in 1 2 3; do
    dd if="$work/gib/data.cab" of="$work/big/data$i.cab" bs=1M iflag=skip_bytes,count_bytes \
        skip=$((i * third)) count=$third status=none
done
big_beyond=$(echo "$work"/big/data*.cab)
for payload in demo big floor; do "$pack" pack -o "$work/$payload.exe" "$work/$payload"; done
big_kib=$(payload_kib "$work"/big/*)

echo "extraction: each payload's launcher, then the floor, then cp and native writes, $runs runs each"
# Runs of one kind in a block: run after run of different kinds lets one's writeback land on
# the next.
for payload in demo big; do
    files=$demo_beyond
    [ "$payload" = big ] && files=$big_beyond
    block "$work/$payload-launcher.ms" launcher_ms "$work/$payload.exe"
    block "$work/$payload-floor.ms" launcher_ms "$work/floor.exe"
    block "$work/$payload-cp.ms" cp_ms $files
    block "$work/$payload-mapped.ms" "$mapped_write" "$temp" $files
done
demo_launcher=$(median "$work/demo-launcher.ms") demo_floor=$(median "$work/demo-floor.ms")
demo_cp=$(median "$work/demo-cp.ms") demo_mapped=$(median "$work/demo-mapped.ms")
big_launcher=$(median "$work/big-launcher.ms") big_floor=$(median "$work/big-floor.ms")
big_cp=$(median "$work/big-cp.ms") big_mapped=$(median "$work/big-mapped.ms")
demo_extraction=$(minus "$demo_launcher" "$demo_floor")
big_extraction=$(minus "$big_launcher" "$big_floor")
demo_ratio=$(ratio "$demo_extraction" "$demo_cp")
big_ratio=$(ratio "$big_extraction" "$big_cp")

echo "memory: peak resident size of the 256 MiB launcher, $runs runs"
i=0
while [ "$i" -lt "$runs" ]; do
    rm -f "$temp"/*
    /usr/bin/time -f %M -o "$work/time" wine "$work/big.exe" >/dev/null 2>&1 || true
    cat "$work/time" >>"$work/rss.kib"
    i=$((i + 1))
done
rss_kib=$(median "$work/rss.kib")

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
idle_max=$(maximum "$work/idle.ms")

echo "latency: from the child's end to the launcher's, $latency_runs runs"
# Children that sleep from 100 to 347 ms, so that they end at every point of a poll period.
i=0
while [ "$i" -lt "$latency_runs" ]; do
    dir=$work/latency$i
    mkdir "$dir"
    cp "$build/demo/setup.exe" "$dir/"
    echo "sleep $((100 + 13 * i))" >"$dir/setup-options.txt"
    "$pack" pack -o "$dir.exe" "$dir"
    fresh_temp
    relay_run "$dir.exe" "$work/relay.log" >/dev/null
    child_end=$(sed -n 's/^end-tick=\([0-9]*\).*/\1/p' "$temp/setup-record.txt")
    ended=$(relay_ms "$work/relay.log" KERNEL32.ExitProcess last)
    echo $((ended - child_end)) >>"$work/latency.ms"
    i=$((i + 1))
done
latency_max=$(maximum "$work/latency.ms")
latency_min=$(minimum "$work/latency.ms")

echo "packing: launcher-pack pack of 1 GiB against cp, $runs runs each"
rm -rf "$temp"
mkdir "$work/copy"
# pair NAME PREPARE A B: hyperfine's runs of A and of B, PREPARE before each (all runs of one
# command, then all of the other: blocks, as above), as the median, minimum and maximum in
# milliseconds of each, one line each, in $work/NAME.ms.
pair() {
    hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$work/$1.csv" --prepare "$2" "$3" "$4" >/dev/null
    awk -F, 'NR > 1 { printf "%.1f %.1f %.1f\n", $4 * 1000, $7 * 1000, $8 * 1000 }' "$work/$1.csv" >"$work/$1.ms"
}
# peak NAME COMMAND...: the median peak resident size of $runs runs of COMMAND, in KiB.
peak() {
    name=$1 && shift
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f %M -o "$work/time" "$@" >/dev/null
        cat "$work/time" >>"$work/$name.kib"
        i=$((i + 1))
    done
    median "$work/$name.kib"
}
pair pack "rm -f '$work'/copy/* '$work/gib.exe'; sync" \
    "cp '$work'/gib/* '$work/copy/'" "'$pack' pack -o '$work/gib.exe' '$work/gib'"
read -r cp_gib cp_gib_min cp_gib_max pack_gib pack_gib_min pack_gib_max <<EOF
$(echo $(cat "$work/pack.ms"))
EOF
pack_kib=$(peak pack "$pack" pack -o "$work/gib.exe" "$work/gib")

echo "verifying: launcher-pack verify of 1 GiB against reading the launcher and its inputs, $runs runs each"
pair verify sync "cat '$work/gib.exe' '$work'/gib/* >/dev/null" "'$pack' verify '$work/gib.exe' '$work/gib'"
read -r read_gib read_gib_min read_gib_max verify_gib verify_gib_min verify_gib_max <<EOF
$(echo $(cat "$work/verify.ms"))
EOF
verify_kib=$(peak verify "$pack" verify "$work/gib.exe" "$work/gib")

echo "signed: verify of the 1 GiB launcher signed against verify of it unsigned and one sha256sum, $runs runs each"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Bench" -addext extendedKeyUsage=codeSigning \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || fail "making a throwaway certificate"
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$work/gib.exe" -out "$work/gib-signed.exe" \
    >/dev/null || fail "signing the 1 GiB launcher"
pair signed-verify sync "'$pack' verify '$work/gib.exe' '$work/gib'" \
    "'$pack' verify --trust '$work/cert.pem' '$work/gib-signed.exe' '$work/gib'"
read -r unsigned_gib unsigned_gib_min unsigned_gib_max signed_gib signed_gib_min signed_gib_max <<EOF
$(echo $(cat "$work/signed-verify.ms"))
EOF
pair signed-sum sync "sha256sum '$work/gib-signed.exe'" true
read -r sum_gib sum_gib_min sum_gib_max _ <<EOF
$(echo $(cat "$work/signed-sum.ms"))
EOF
unsigned_sum_gib=$(awk -v a="$unsigned_gib" -v b="$sum_gib" 'BEGIN { printf "%.1f", a + b }')
signed_kib=$(peak signed-verify "$pack" verify --trust "$work/cert.pem" "$work/gib-signed.exe" "$work/gib")

echo "try: launcher-pack try of the demo launcher against running it with wine, $runs runs each"
# wine's run writes into the prefix's temporary directory, emptied before each run.
pair try "mkdir -p '$temp' && rm -f '$temp'/*" "wine '$work/demo.exe' >/dev/null 2>&1; [ \$? -eq 1 ]" \
    "'$pack' try '$work/demo.exe' >/dev/null"
read -r wine_demo wine_demo_min wine_demo_max try_demo try_demo_min try_demo_max <<EOF
$(echo $(cat "$work/try.ms"))
EOF

echo "many files: pack, verify and list --hash of 50,000 small files, $runs runs each"
# Sizes from 100 bytes to 3 KiB, cut from one random stream, as a tree of small files gives.
mkdir "$work/many"
cp "$build/demo/setup.exe" "$work/many/"
python3 -c '
import random, sys
stream = random.Random(27)
for i in range(50000):
    with open("%s/file%05d.dat" % (sys.argv[1], i), "wb") as out:
        out.write(stream.randbytes(100 + i % 3000))
' "$work/many"
"$pack" pack -o "$work/many.exe" "$work/many" >/dev/null
pair many-verify "rm -f '$work/many-out.exe'; sync" \
    "'$pack' pack -o '$work/many-out.exe' '$work/many'" "'$pack' verify '$work/many.exe' '$work/many'"
read -r pack_many pack_many_min pack_many_max verify_many verify_many_min verify_many_max <<EOF
$(echo $(cat "$work/many-verify.ms"))
EOF
# sha256sum hashes the same bytes, each file's apart, read from the inputs.
pair many-hash sync "find '$work/many' -type f -print0 | xargs -0 sha256sum >/dev/null" \
    "'$pack' list --hash '$work/many.exe'"
read -r sum_many sum_many_min sum_many_max hash_many hash_many_min hash_many_max <<EOF
$(echo $(cat "$work/many-hash.ms"))
EOF

echo "many files on Windows: the Windows build's pack and verify of 10,001 small files under Wine, $runs runs each"
# The Windows build of the tool, and a program that lists the folder and reads each file once
# (bench/list_and_read.cpp): the floor of any Windows program that reads them all. Each runs
# through scripts/wine-run.sh, in its 64-bit prefix, whose server stays up between the runs.
win_build=$build-win
cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$win_build" -j "$(nproc)" --target launcher-pack bench_list_and_read >/dev/null
wine_run=$root/scripts/wine-run.sh
mkdir "$work/win-many"
cp "$build/demo/setup.exe" "$work/win-many/"
find "$work/many" -name 'file0*.dat' | sort | head -n 10000 | xargs cp -t "$work/win-many/"
win_tool="'$wine_run' '$win_build/launcher-pack.exe'"
win_floor="'$wine_run' '$win_build/bench/bench_list_and_read.exe' 'Z:$work/win-many'"
sh -c "$win_tool pack -o 'Z:$work/win-many.exe' 'Z:$work/win-many'" >/dev/null 2>&1 ||
    fail "the Windows build cannot pack $work/win-many"
pair win-pack "rm -f '$work/win-many-out.exe'; sync" "$win_floor" \
    "$win_tool pack -o 'Z:$work/win-many-out.exe' 'Z:$work/win-many'"
read -r win_floor_ms win_floor_min win_floor_max win_pack_ms win_pack_min win_pack_max <<EOF
$(echo $(cat "$work/win-pack.ms"))
EOF
pair win-verify sync "$win_floor" "$win_tool verify 'Z:$work/win-many.exe' 'Z:$work/win-many'"
read -r win_floor2_ms win_floor2_min win_floor2_max win_verify_ms win_verify_min win_verify_max <<EOF
$(echo $(cat "$work/win-verify.ms"))
EOF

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
# Median and spread of the runs in FILE, in ms.
runs_ms() { echo "$(median "$1") ms ($(spread "$1"))"; }
demo_mib=$(mib "$(payload_kib $demo_beyond)")
table=$work/table.md
cat >"$table" <<EOF
| figure | goal | measured: median (min–max) | met |
|---|---|---|---|
| stub size | ≤ 16384 bytes | $stub_bytes bytes | $(pass "$stub_bytes <= 16384") |
| extraction of the demo payload beyond setup.exe ($(echo $demo_beyond | wc -w) files, $demo_mib MiB) | — | launcher $(runs_ms "$work/demo-launcher.ms"), floor $(runs_ms "$work/demo-floor.ms"), cp $(runs_ms "$work/demo-cp.ms"): (launcher − floor) / cp = $demo_ratio | — |
| extraction of 256 MiB (the 3 files beyond setup.exe) | (launcher − floor) / cp ≤ 1.5 | launcher $(runs_ms "$work/big-launcher.ms"), floor $(runs_ms "$work/big-floor.ms"), cp $(runs_ms "$work/big-cp.ms"): (launcher − floor) / cp = $big_ratio | $(pass "$big_ratio <= 1.5") |
| the same 256 MiB written natively from a mapping, as the launcher writes them | — | $(runs_ms "$work/big-mapped.ms"): $(ratio "$big_mapped" "$big_cp") times cp; launcher − floor takes $(ratio "$big_extraction" "$big_mapped") times this | — |
| peak resident size, 256 MiB payload | ≤ payload + 16 MiB = $(mib $((big_kib + 16384))) MiB | $(mib "$rss_kib") MiB | $(pass "$rss_kib <= $big_kib + 16384") |
| CPU time while the child sleeps 10 s (3 runs) | < 50 ms | $(runs_ms "$work/idle.ms") | $(pass "$idle_max < 50") |
| child's end to launcher's end ($latency_runs runs) | 200–400 ms | $(runs_ms "$work/latency.ms") | $(pass "$latency_min >= 200 && $latency_max <= 400") |
| try of the demo launcher | — | try $try_demo ms ($try_demo_min–$try_demo_max), wine $wine_demo ms ($wine_demo_min–$wine_demo_max): try / wine = $(ratio "$try_demo" "$wine_demo") | — |
| pack 1 GiB | pack / cp ≤ 1.3 | pack $pack_gib ms ($pack_gib_min–$pack_gib_max), cp $cp_gib ms ($cp_gib_min–$cp_gib_max): pack / cp = $(ratio "$pack_gib" "$cp_gib") | $(pass "$pack_gib <= 1.3 * $cp_gib") |
| pack 1 GiB, peak resident size | ≤ 64 MiB | $(mib "$pack_kib") MiB | $(pass "$pack_kib <= 65536") |
| verify 1 GiB | verify / reading launcher and inputs ≤ 1.3 | verify $verify_gib ms ($verify_gib_min–$verify_gib_max), cat $read_gib ms ($read_gib_min–$read_gib_max): verify / cat = $(ratio "$verify_gib" "$read_gib") | $(pass "$verify_gib <= 1.3 * $read_gib") |
| verify 1 GiB, peak resident size | ≤ 64 MiB | $(mib "$verify_kib") MiB | $(pass "$verify_kib <= 65536") |
| verify 1 GiB, signed, with --trust | signed / (unsigned + sha256sum of the launcher) ≤ 1.1 | signed $signed_gib ms ($signed_gib_min–$signed_gib_max), unsigned $unsigned_gib ms ($unsigned_gib_min–$unsigned_gib_max), sha256sum $sum_gib ms ($sum_gib_min–$sum_gib_max): signed / sum = $(ratio "$signed_gib" "$unsigned_sum_gib") | $(pass "$signed_gib <= 1.1 * $unsigned_sum_gib") |
| verify 1 GiB, signed, peak resident size | as unsigned, ≤ 64 MiB | $(mib "$signed_kib") MiB (unsigned $(mib "$verify_kib") MiB) | $(pass "$signed_kib <= 65536") |
| verify 50,001 small files | verify / pack of the same files ≤ 1.5 | verify $verify_many ms ($verify_many_min–$verify_many_max), pack $pack_many ms ($pack_many_min–$pack_many_max): verify / pack = $(ratio "$verify_many" "$pack_many") | $(pass "$verify_many <= 1.5 * $pack_many") |
| pack of 10,001 small files, the Windows build under Wine | pack / listing and reading them ≤ 2 | pack $win_pack_ms ms ($win_pack_min–$win_pack_max), list_and_read $win_floor_ms ms ($win_floor_min–$win_floor_max): pack / list_and_read = $(ratio "$win_pack_ms" "$win_floor_ms") | $(pass "$win_pack_ms <= 2 * $win_floor_ms") |
| verify of 10,001 small files, the Windows build under Wine | verify / listing and reading them ≤ 2 | verify $win_verify_ms ms ($win_verify_min–$win_verify_max), list_and_read $win_floor2_ms ms ($win_floor2_min–$win_floor2_max): verify / list_and_read = $(ratio "$win_verify_ms" "$win_floor2_ms") | $(pass "$win_verify_ms <= 2 * $win_floor2_ms") |
| list --hash of 50,001 small files | list --hash / sha256sum of the same files ≤ 2 | list --hash $hash_many ms ($hash_many_min–$hash_many_max), sha256sum $sum_many ms ($sum_many_min–$sum_many_max): list --hash / sha256sum = $(ratio "$hash_many" "$sum_many") | $(pass "$hash_many <= 2 * $sum_many") |
EOF

runs_of() { echo $(cat "$1"); }
cat >"$root/bench/results.md" <<EOF
# Benchmark results

Made by \`bench/run.sh\` on $(nproc) CPUs (load average $load_before at the start,
$(cut -d " " -f 1-3 /proc/loadavg) at the end), $(wine --version), $(uname -sr); $runs runs of
each kind unless said otherwise. The machine may be shared: compare the figures of one run
with each other, not with another run's.

$(cat "$table")

![extraction](extraction.png)

Single runs, in ms, in the order they ran: demo launcher $(runs_of "$work/demo-launcher.ms");
floor $(runs_of "$work/demo-floor.ms"); cp $(runs_of "$work/demo-cp.ms"); native
$(runs_of "$work/demo-mapped.ms"). 256 MiB launcher $(runs_of "$work/big-launcher.ms"); floor
$(runs_of "$work/big-floor.ms"); cp $(runs_of "$work/big-cp.ms"); native
$(runs_of "$work/big-mapped.ms").

**Stub**: $sections. Its objects (entry point, launcher, table reader) hold $own_code bytes of
code and data; it links no C runtime start-up, and imports its file calls from msvcrt.dll.
Every section takes whole 512-byte blocks of the file.

**How the times are taken.** Wine's clock (GetTickCount, and the \`+timestamp\` of its debug
log) is the host's raw monotonic clock, so a host program (\`bench/tick.cpp\`) notes it just
before \`wine\` starts and the relay log (limited to two functions) gives the moments inside.

- *Extraction*: a launcher's time from its start to its call of \`CreateProcessA\`, less the
  same time of the *floor*: the same launcher holding only the demo \`setup.exe\`. Both pay the
  same Wine start-up, cursor calls and \`setup.exe\`, so the difference is the writing of the
  files beyond it; cp copies those same files into the same directory, timed by the same
  clock. The ratio is (median launcher − median floor) / median cp. Runs of one kind run in
  a block (a payload's launcher, then the floor, then cp, then the native writes), each block
  after one untimed run; before every run the directory is emptied and \`sync\` flushes
  earlier writes. A launcher that does not start its \`setup.exe\` stops the benchmark.
- *Native writes*: cp copies in the kernel (\`copy_file_range\`); a program that writes from
  memory cannot, so \`bench/mapped_write.cpp\` writes the same files natively the launcher's
  way (each mapped, then handed to one \`fwrite\`): the floor of the launcher's method,
  without Wine.
- *Memory*: the peak resident size from \`/usr/bin/time\`.
- *Idle*: the CPU time of the launcher's threads (\`/proc/PID/task/*/schedstat\`) between the
  child's record of its start and of its end.
- *Latency*: the child's \`end-tick\` against the launcher's last call of \`ExitProcess\`, with
  children that sleep 100 to 347 ms, so that they end at every point of a poll period.
- *Packing*: hyperfine (one untimed run, then all runs of cp; the same for \`launcher-pack
  pack\`; \`sync\` before each), of the same two files; peak size from \`/usr/bin/time\`.
- *Try*: hyperfine, as for packing, of \`launcher-pack try\` of the demo launcher (its own
  folder, the runner under Wine, every file compared) against \`wine\` of the same launcher.
- *Verifying*: hyperfine, as for packing, of \`launcher-pack verify\` of the 1 GiB launcher
  against its inputs, and of \`cat\` of the same launcher and inputs, which reads the same bytes
  once each: the time of reading the payload twice (\`sync\` before each). Both read from
  the page cache.
- *Signed*: the 1 GiB launcher signed by osslsigncode with a throwaway certificate; hyperfine,
  as for packing, of \`launcher-pack verify --trust\` of it against \`launcher-pack verify\` of
  the unsigned launcher, and of \`sha256sum\` of the signed one: the signature's digest costs
  one more pass over the file, its chain next to nothing.
- *Many files*: hyperfine, as for packing, of \`launcher-pack verify\` of a launcher of 50,000
  files of 100 bytes to 3 KiB (and \`setup.exe\`) against \`launcher-pack pack\` of the same
  files, and of \`launcher-pack list --hash\` of it against \`sha256sum\` of the same files,
  one digest each: the cost of each file, where the bytes themselves cost little.

- *Many files on Windows*: hyperfine, as for packing, of the Windows build's \`launcher-pack
  pack\` and \`verify\` of 10,001 of those files under Wine, against \`bench/list_and_read.cpp\`,
  which lists the folder and opens and reads each file once: what any Windows program that
  reads them all pays there. All three run through \`scripts/wine-run.sh\`, in its 64-bit prefix.

One wineserver serves the whole run, so that no run pays for starting it.
EOF

# The chart: each payload's extraction time beside cp of the same files.
gnuplot <<EOF
set terminal png size 640,360
set output "$root/bench/extraction.png"
set title "Extraction under Wine: launcher - floor, against cp (medians)"
set style data histograms
set style fill solid border -1
set ylabel "ms"
set yrange [0:*]
set key top left reverse Left
\$d << END
"demo ($demo_mib MiB)" $demo_cp $demo_mapped $demo_extraction
"256 MiB" $big_cp $big_mapped $big_extraction
END
plot \$d using 2:xtic(1) title "cp", '' using 3 title "native writes from a mapping", \\
    '' using 4 title "launcher - floor"
EOF

echo
cat "$table"
echo
echo "written: bench/results.md, bench/extraction.png"
