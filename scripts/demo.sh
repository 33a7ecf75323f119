#!/bin/sh
# Builds the library and runs the demo.
set -e
cd "$(dirname "$0")/.."
scripts/setup-debian.sh build
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUX_TESTS=OFF -DHUX_BENCH=OFF >/dev/null
cmake --build build/demo --target hux_demo
cd build/demo && ./hux_demo
