#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them: rows/s of the raw
# ISC loop and of the library on the embedded engine and over TCP, the
# library-to-raw ratios, then the demo's peak RSS against an attach-only probe.
#
# Usage: scripts/bench.sh [--smoke] [extra fbquery-bench arguments...]
#   --smoke  2000 rows and a minimal run time, so that CI keeps the benchmarks
#            building and running; it asserts nothing about timing.
# Both modes need the Firebird server running (the TCP cases attach to it) and
# fail when any case fails. Environment: FBQUERY_BENCH_ROWS (rows per table),
# FBQUERY_SERVER_HOST, FBQUERY_SERVER_PASSWORD_FILE, FBQUERY_BENCH_BUILD_DIR.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FBQUERY_BENCH_BUILD_DIR:-$root/build-bench}

smoke=0
if [[ ${1:-} == --smoke ]]; then
    smoke=1
    shift
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFBQUERY_BUILD_BENCH=ON \
    -DFBQUERY_BUILD_TESTS=OFF -DFBQUERY_BUILD_DEMO=ON
cmake --build "$build" --parallel "$(nproc)"

if ((smoke)); then
    export FBQUERY_BENCH_ROWS=${FBQUERY_BENCH_ROWS:-2000}
    bench_args=(--benchmark_min_time=0.01)
else
    # Interleaved repetitions spread the machine's drift over every case alike.
    bench_args=(--benchmark_min_time=1 --benchmark_repetitions=7
        --benchmark_enable_random_interleaving=true)
fi

"$build/bench/fbquery-bench" "${bench_args[@]}" "$@"

# Peak RSS: the demo against a program that only attaches and detaches, both on
# the same sample database on the embedded engine.
work=$(mktemp -d "${TMPDIR:-/tmp}/fbquery-rss-XXXXXX")
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=$work/fb-lock
mkdir -p "$FIREBIRD_LOCK"
"$root/scripts/make-sample-db.sh" "$work/vesk.fdb" VESK >/dev/null
echo
"$build/bench/fbquery-peak-rss" "attach and detach only" \
    "$build/bench/fbquery-rss-probe" VESK "" "$work/vesk.fdb" 2>&1
# The wrapper reports on stderr; the demo's listing is not wanted here.
"$build/bench/fbquery-peak-rss" "fbquery-demo" \
    "$build/demo/fbquery-demo" VESK "" "$work/vesk.fdb" </dev/null 2>&1 >"$work/demo.out"
"$build/bench/fbquery-rss-probe" VESK "" "$work/vesk.fdb" --query "select * from VESK"
