#!/bin/sh
# Kills a running ctest with SIGKILL (as `timeout -s KILL` does) and lists
# every process of that run that outlived it (and then ends them); exits 1
# when any was left.
#
#   scripts/check-leftovers.sh BUILD_DIR SECONDS [ctest arguments...]
#
# The run's processes are told apart from everything else on the machine by
# a mark in their environment, which every descendant inherits.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [ctest arguments...]" >&2
  exit 2
fi
build=$1
seconds=$2
shift 2
mark="HUX_LEFTOVER_MARK=$$.$(date +%s%N)"

# The marked processes: "pid name" lines.
marked() {
  for dir in /proc/[0-9]*; do
    if grep -qzx -- "$mark" "$dir/environ" 2>/dev/null; then
      echo "${dir#/proc/} $(tr '\0' ' ' < "$dir/cmdline" 2>/dev/null | cut -c1-100)"
    fi
  done
}

env "$mark" timeout -s KILL "$seconds" ctest --test-dir "$build" "$@" >/dev/null 2>&1 &
runner=$!
seen=""
while kill -0 "$runner" 2>/dev/null; do
  now=$(marked)
  [ -n "$now" ] && seen=$now
  sleep 0.2
done
wait "$runner"
status=$?
if [ "$status" -ne 137 ]; then
  echo "ctest ended by itself (status $status) before the kill: choose fewer seconds" >&2
  exit 2
fi
echo "running just before the kill: $(echo "$seen" | awk '{print $2}' | sed 's|.*/||' | sort | uniq -c | tr -s ' \n' ' ')"

# Whatever ends because of the kill gets a few seconds to do so.
left=""
for _ in $(seq 50); do
  left=$(marked)
  [ -z "$left" ] && break
  sleep 0.2
done
if [ -n "$left" ]; then
  echo "left behind:"
  echo "$left"
  # They are this run's own: end them by their ids.
  echo "$left" | while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done
  exit 1
fi
echo "nothing left behind"
