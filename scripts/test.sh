#!/bin/sh
# Builds and runs every test: the layout check, the release build, the
# ThreadSanitizer build, the AddressSanitizer and UndefinedBehaviorSanitizer
# build with leak detection, and every fuzz target for a time budget from its
# seed corpus. Library code builds with warnings as errors.
# Every step runs; each failing one is shown with its output, named at the
# end, and makes the exit status non-zero.
#
# HUX_JOBS: build and test jobs (all processors); HUX_FUZZ_SECONDS: time per
# fuzz target (30); HUX_FUZZ_JOBS: fuzz targets run at once (4).
set -u
cd "$(dirname "$0")/.." || exit 1
scripts/setup-debian.sh test || exit 1

jobs=${HUX_JOBS:-$(nproc)}
fuzz_seconds=${HUX_FUZZ_SECONDS:-30}
fuzz_jobs=${HUX_FUZZ_JOBS:-4}
failed=""
summary=""
mkdir -p build

# Sanitizer reports end the program; leaks are reported at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"

# step NAME COMMAND...: runs one step and keeps its time and result.
step() {
    step_name=$1
    shift
    echo "== $step_name"
    step_started=$(date +%s)
    if "$@"; then
        step_result=passed
    else
        step_result=FAILED
        failed="$failed $step_name"
    fi
    step_time=$(($(date +%s) - step_started))
    echo "== $step_name: $step_result in ${step_time}s"
    summary="$summary$(printf '\n  %-20s %5ss  %s' "$step_name" "$step_time" "$step_result")"
}

# configure DIR OPTIONS...: the configure output is shown when it fails.
configure() {
    dir=$1
    shift
    log=build/$(basename "$dir")-configure.log
    cmake -S . -B "$dir" -G Ninja "$@" >"$log" 2>&1 && return 0
    cat "$log"
    return 1
}

suite() {
    dir=$1
    shift
    configure "$dir" "$@" &&
        cmake --build "$dir" -j "$jobs" &&
        ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error --timeout 300
}

fuzz_build() {
    CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUX_TESTS=OFF -DHUX_BENCH=OFF -DHUX_FUZZ=ON -DHUX_WERROR=ON &&
        cmake --build build/fuzz -j "$jobs"
}

# Runs fuzz_NAME from its seeds in fuzz/corpus/NAME, when there are any. What
# it finds goes under build/fuzz: new inputs to corpus/NAME, a crashing input
# to crashes/, the output to logs/NAME.log.
fuzz_one() {
    name=$1
    work=build/fuzz/corpus/$name
    mkdir -p "$work" build/fuzz/crashes build/fuzz/logs
    seeds=fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=""
    # Without a seed folder, $seeds stands for no argument.
    build/fuzz/fuzz/fuzz_"$name" -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/"$name"- "$work" $seeds \
        >build/fuzz/logs/"$name".log 2>&1
}

# Waits for the running targets and shows each one's result.
fuzz_collect() {
    set -- $running_names
    for pid in $running_pids; do
        log=build/fuzz/logs/$1.log
        if wait "$pid"; then
            echo "-- fuzz_$1: $(grep -E '^Done [0-9]+ runs' "$log")"
        else
            echo "-- fuzz_$1 FAILED:"
            cat "$log"
            fuzz_status=1
        fi
        shift
    done
    running_pids=""
    running_names=""
}

# Every fuzz/fuzz_NAME.cpp, a few at a time.
fuzz_run() {
    fuzz_status=0
    running_pids=""
    running_names=""
    count=0
    for src in fuzz/fuzz_*.cpp; do
        name=$(basename "$src" .cpp)
        name=${name#fuzz_}
        if [ ! -x build/fuzz/fuzz/fuzz_"$name" ]; then
            echo "-- fuzz_$name was not built"
            fuzz_status=1
            continue
        fi
        fuzz_one "$name" &
        running_pids="$running_pids $!"
        running_names="$running_names $name"
        count=$((count + 1))
        [ $((count % fuzz_jobs)) -eq 0 ] && fuzz_collect
    done
    fuzz_collect
    return $fuzz_status
}

step format scripts/check-format.sh
step release suite build/release -DCMAKE_BUILD_TYPE=Release -DHUX_WERROR=ON
# The guest batch boots once, in the release step.
step thread-sanitizer suite build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUX_SANITIZE=thread -DHUX_BENCH=OFF -DHUX_GUEST=OFF -DHUX_WERROR=ON
step address-sanitizer suite build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUX_SANITIZE=address,undefined -DHUX_BENCH=OFF -DHUX_GUEST=OFF -DHUX_WERROR=ON
step fuzz-build fuzz_build
step fuzz-run fuzz_run

echo "== steps:$summary"
if [ -n "$failed" ]; then
    echo "TESTS FAILED:$failed"
    exit 1
fi
echo "all tests passed"
