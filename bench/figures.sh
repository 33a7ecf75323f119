#!/bin/sh
# Builds a source tree's library and benchmarks in the default build type
# (RelWithDebInfo: -O2 -g), in Release and with Debian's package flags, runs
# the speed rows below pinned to one core and prints one Markdown table: for
# each case and build, the medians of the library's and the reference's
# repetitions, their ratio, the spreads (min..max of the repetitions), the
# load at the start of the run and the goal.
#
# bench/figures.sh [options] SOURCE
#   -o DIR    build and result folder (build/figures in the current folder)
#   -b DIR    bench sources to build against SOURCE's library, through a small
#             project of their own (SOURCE's benches); the benches of one
#             revision then measure the library of another
#   -c CORE   core of the timed runs (14)
#   -p CORES  cores of the eight-producer case, nine of them (6-14)
#   -r N      repetitions of every case, interleaved at random (9)
#   -n N      runs of every program (1); the ratio is then the median of the
#             runs' ratios, each in brackets, the times and spreads those of
#             all their repetitions
#   -a        adds the runs to those of the last call with this DIR (with
#             -n 0, prints their table again)
#   -t TYPES  builds, of "default release debian" (all three)
#   -R REGEX  only the rows whose name matches (all)
#   -j N      build jobs (6)
#   -k CORES  cores of the builds (any)
#   -x        build only
# The table goes to standard output and DIR/figures.md, the same figures
# tab-separated to DIR/figures.tsv. Any failing step stops the script.
set -e

out=build/figures bench_src="" core=14 producers=6-14 reps=9 runs=1
types="default release debian" only="" jobs=6 build_cores="" build_only="" add=""
while getopts o:b:c:p:r:n:t:R:j:k:xa opt; do
    case $opt in
    o) out=$OPTARG ;;
    b) bench_src=$OPTARG ;;
    c) core=$OPTARG ;;
    p) producers=$OPTARG ;;
    r) reps=$OPTARG ;;
    n) runs=$OPTARG ;;
    t) types=$OPTARG ;;
    R) only=$OPTARG ;;
    j) jobs=$OPTARG ;;
    k) build_cores=$OPTARG ;;
    x) build_only=1 ;;
    a) add=1 ;;
    *) sed -n '9,26s/^# \{0,1\}//p' "$0" >&2 && exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { sed -n '9,26s/^# \{0,1\}//p' "$0" >&2 && exit 2; }
src=$(cd "$1" && pwd)
[ -f "$src/CMakeLists.txt" ] || { echo "$src: no CMakeLists.txt" >&2 && exit 1; }
[ -z "$bench_src" ] || bench_src=$(cd "$bench_src" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The rows: name, program, cores ("one": -c, "nine": -p), the filter of the
# cases, the library's and the reference's implementation, the goal of the
# ratio ("-": a figure only).
rows=$out/rows
grep -E "${only:-.}" >"$rows" <<'EOF' || { echo "no row matches $only" >&2 && exit 1; }
yuv bench_yuv one ^(i420|nv12|yuy2|uyvy)_to_argb_1080p/ HUX_ConvertPixels libyuv 1.0
yuv_sse2 bench_yuv one ^(i420|nv12|yuy2|uyvy)_to_argb_1080p/ HUX_ConvertPixels_sse2 libyuv_ssse3 1.25
yuv_plain bench_yuv one ^(i420|nv12|yuy2|uyvy)_to_argb_1080p/ HUX_ConvertPixels_plain libyuv -
fill bench_pixels one ^fill_[^/]*/(HUX_FillRect|memset_rows)$ HUX_FillRect memset_rows 1.1
copy_4k bench_blit one ^copy_3840x2160/ HUX_UpperBlit memcpy_rows 1.1
blend bench_blit one ^blend_ HUX_UpperBlit pixman_composite 1.0
add bench_blit one ^add_ HUX_UpperBlit pixman_composite 1.25
events_batch bench_events one ^push_poll_one_thread/ HUX_PushEvent_PollEvent mutex_ring 1.2
events_single bench_events one ^push_poll_single_event/ HUX_PushEvent_PollEvent mutex_ring -
events_eight bench_events nine ^push_poll_eight_producers/ HUX_PushEvent_PollEvent mutex_ring 1.5
empty_pump bench_events one ^empty_pump/ HUX_PumpEvents mutex_ring_poll -
mutex bench_thread one ^mutex_uncontended/ HUX_LockMutex pthread_recursive 1.1
rgb_to_yuv bench_rgb_to_yuv one ^argb8888_to_(i420|nv12)_(1080p|4k)/(HUX_ConvertPixels|libyuv)$ HUX_ConvertPixels libyuv 1.5
mix_f32 bench_audio one ^mix_f32_stereo_1s/ HUX_MixAudioFormat plain_loop 1.0
EOF
programs=$(awk '{ print $2 }' "$rows" | sort -u)

# The project to configure: the tree itself, or one that adds the tree for
# its library and the other bench folder for the programs.
top=$src
if [ -n "$bench_src" ]; then
    top=$out/project
    mkdir -p "$top/include"
    # Older trees keep the pixel routines' headers under src/video.
    if [ ! -d "$src/src/pixels" ] && [ -d "$src/src/video" ]; then
        ln -sfn "$src/src/video" "$top/include/pixels"
    fi
    cat >"$top/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(hux_figures C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
set(HUX_TESTS OFF)
set(HUX_BENCH OFF)
add_subdirectory(${HUX_SOURCE} hux)
include_directories(include)
add_subdirectory(${HUX_BENCH_SOURCE} bench)
EOF
fi

# build TYPE: configures and builds the programs of the rows in $out/TYPE.
build() {
    dir=$out/$1
    set -- "$1" -G Ninja -DHUX_TESTS=OFF -DHUX_BENCH=ON
    [ -z "$bench_src" ] || set -- "$@" "-DHUX_SOURCE=$src" "-DHUX_BENCH_SOURCE=$bench_src"
    case $1 in
    default) ;;
    release) set -- "$@" -DCMAKE_BUILD_TYPE=Release ;;
    debian)
        cppflags=$(dpkg-buildflags --get CPPFLAGS)
        ldflags=$(dpkg-buildflags --get LDFLAGS)
        set -- "$@" "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags" \
            "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
            "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
        ;;
    *) echo "unknown build type $1 (default, release or debian)" >&2 && exit 1 ;;
    esac
    shift
    cmake -S "$top" -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log" && exit 1; }
    # shellcheck disable=SC2086 # the program names are words
    ${build_cores:+taskset -c "$build_cores"} cmake --build "$dir" -j "$jobs" --target $programs
}

# run TYPE PROGRAM CORES FILTER RUN: one pinned run; appends
# "type program run load name nanoseconds" per repetition to $results.
run() {
    json=$out/$1.$2.$3.$5.json
    load=$(cut -d' ' -f1 /proc/loadavg)
    taskset -c "$3" "$out/$1/bench/$2" "--benchmark_filter=$4" "--benchmark_repetitions=$reps" \
        --benchmark_enable_random_interleaving=true "--benchmark_out=$json" --benchmark_out_format=json \
        >"$json.log" 2>&1 || { cat "$json.log" && exit 1; }
    awk -v type="$1" -v prog="$2" -v run="$5" -v load="$load" '
        function value() { v = $0; sub(/^[^:]*: */, "", v); gsub(/[",]/, "", v); return v }
        /"run_name":/ { name = value() }
        /"run_type":/ { kind = value() }
        /"real_time":/ { real = value() }
        /"cpu_time":/ { cpu = value() }
        /"time_unit":/ {
            if (kind != "iteration") next
            unit = value()
            scale = unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1
            # As the programs compare: wall time where a case asks for it.
            t = name ~ /\/(real|manual)_time$/ ? real : cpu
            sub(/\/(real|manual)_time$/, "", name)
            print type, prog, run, load, name, t * scale
        }' "$json" >>"$results"
}

results=$out/results
if [ -z "$add" ] || [ ! -f "$results" ]; then
    : >"$results"
fi
first=$(awk '$3 >= n { n = $3 + 1 } END { print n + 0 ? n : 1 }' "$results")
if [ "$runs" -gt 0 ]; then
    for type in $types; do
        build "$type"
    done
fi
[ -z "$build_only" ] || exit 0
for type in $types; do
    for prog in $programs; do
        for where in one nine; do
            filter=$(awk -v p="$prog" -v w="$where" '$2 == p && $3 == w { f = f (f ? "|" : "") "(" $4 ")" }
                END { print f }' "$rows")
            [ -n "$filter" ] || continue
            cores=$core
            [ "$where" = one ] || cores=$producers
            i=$first
            while [ "$i" -lt $((first + runs)) ]; do
                run "$type" "$prog" "$cores" "$filter" "$i"
                i=$((i + 1))
            done
        done
    done
done

revision() { git -C "$1" describe --always --dirty 2>/dev/null || echo "(no git)"; }
{
    echo "Source $src ($(revision "$src")), benches ${bench_src:-of the same tree}${bench_src:+ ($(revision "$bench_src"))};"
    echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), g++ $(g++ -dumpfullversion);"
    echo "core $core (eight producers: $producers), $reps interleaved repetitions, $((first + runs - 1)) run(s), $(date '+%Y-%m-%d %H:%M')."
    echo
    echo "| row | case | build | HUX median | reference median | ratio | HUX min..max | reference min..max | load | goal |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
} >"$out/figures.md"
awk -v types="$types" -v tsv="$out/figures.tsv" '
    function sort(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    # median of the space-separated values of s; their min and max in lo, hi
    function median(s,   a, n) {
        n = split(s, a, " ")
        sort(a, n)
        lo = a[1]; hi = a[n]
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function unit(t) { return t >= 1e6 ? 1e6 : t >= 1e3 ? 1e3 : 1 }
    function name(u) { return u == 1e6 ? "ms" : u == 1e3 ? "us" : "ns" }
    function time(t, u) { return sprintf(u == 1 ? "%.1f" : "%.3f", t / u) }
    FNR == NR { row[++rows] = $0; next }
    {
        key = $1 SUBSEP $2 SUBSEP $5
        if (!(key in all)) { names[$1 SUBSEP $2] = names[$1 SUBSEP $2] " " $5 }
        all[key] = all[key] " " $6
        per[key SUBSEP $3] = per[key SUBSEP $3] " " $6
        if ($3 > nruns) nruns = $3
        split($5, c, "/")
        load[$1 SUBSEP $2 SUBSEP c[1] SUBSEP $3] = $4
    }
    END {
        nt = split(types, type, " ")
        for (r = 1; r <= rows; r++) {
            split(row[r], f, " ")
            for (b = 1; b <= nt; b++) {
                n = split(names[type[b] SUBSEP f[2]], list, " ")
                sort(list, n)
                for (i = 1; i <= n; i++) {
                    m = split(list[i], part, "/")
                    if (part[2] != f[5] || list[i] !~ f[4]) continue
                    rest = ""
                    for (j = 3; j <= m; j++) rest = rest "/" part[j]
                    mine = type[b] SUBSEP f[2] SUBSEP list[i]
                    ref = type[b] SUBSEP f[2] SUBSEP part[1] "/" f[6] rest
                    if (!(ref in all)) continue
                    tm = median(all[mine]); mlo = lo; mhi = hi
                    tr = median(all[ref]); rlo = lo; rhi = hi
                    # Each run compares its own repetitions: the ratio is
                    # the median of the ratios of the runs.
                    each = ratios = ""
                    for (k = 1; k <= nruns; k++) {
                        if (!((mine SUBSEP k) in per) || !((ref SUBSEP k) in per)) continue
                        q = median(per[mine SUBSEP k]) / median(per[ref SUBSEP k])
                        ratios = ratios " " q
                        each = each (each == "" ? "" : " ") sprintf("%.2f", q)
                    }
                    ratio = median(ratios)
                    if (index(each, " ") == 0) each = ""
                    um = unit(tm); ur = unit(tr)
                    goal = f[7] == "-" ? "figure" : sprintf("<= %s: %s", f[7], ratio <= f[7] + 0 ? "met" : "missed")
                    ld = ""
                    for (k = 1; k <= nruns; k++) {
                        if ((type[b] SUBSEP f[2] SUBSEP part[1] SUBSEP k) in load)
                            ld = ld (ld == "" ? "" : ",") load[type[b] SUBSEP f[2] SUBSEP part[1] SUBSEP k]
                    }
                    printf "| %s | `%s%s` %s / %s | %s | %s %s | %s %s | %.2f%s | %s..%s | %s..%s | %s | %s |\n",
                        f[1], part[1], rest, f[5], f[6], type[b], time(tm, um), name(um), time(tr, ur), name(ur),
                        ratio, each == "" ? "" : " (" each ")", time(mlo, um), time(mhi, um), time(rlo, ur),
                        time(rhi, ur), ld, goal
                    printf "%s\t%s%s\t%s\t%s\t%s\t%.4g\t%.4g\t%.4g\t%.4g\t%.4g\t%.4g\t%.4g\t%s\t%s\t%s\n", f[1], part[1], rest,
                        type[b], f[5], f[6], tm, tr, ratio, mlo, mhi, rlo, rhi, ld, each, f[7] >tsv
                }
            }
        }
    }' "$rows" "$results" >>"$out/figures.md"
cat "$out/figures.md"
