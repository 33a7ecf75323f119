#!/bin/sh
# Builds and runs every test: the release build, the ThreadSanitizer build and
# short fuzz runs. Exits non-zero on any failure.
set -e
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
jobs=$(nproc)
status=0

run_suite() {
    dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 || status=1
}

echo "== release build"
run_suite build/release -DCMAKE_BUILD_TYPE=Release

echo "== ThreadSanitizer build"
run_suite build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUX_SANITIZE=thread -DHUX_BENCH=OFF

if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
    echo "== fuzz targets"
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DHUX_TESTS=OFF -DHUX_BENCH=OFF -DHUX_FUZZ=ON >/dev/null
    cmake --build build/fuzz -j "$jobs"
    for f in build/fuzz/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        echo "-- $(basename "$f")"
        "$f" -runs="${HUX_FUZZ_RUNS:-20000}" -max_len=65536 -rss_limit_mb=2048 2>&1 | tail -n 2 || status=1
    done
fi

[ $status -eq 0 ] && echo "all tests passed" || echo "TESTS FAILED"
exit $status
