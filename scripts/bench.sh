#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them: rows/s of the raw
# ISC loop, of the library and of SOCI reading and inserting, on the embedded
# engine and over TCP, the library-to-peer ratios, then the demo's peak RSS
# against two baselines, then requests through the pool against attaching and
# preparing per request.
#
# Usage: scripts/bench.sh [--smoke] [extra fbquery-bench arguments...]
#   --smoke  2000 rows (read and inserted) and a minimal run time, so that CI
#            keeps the benchmarks building and running; it asserts nothing
#            about timing.
# Both modes need the Firebird server running (the TCP cases attach to it) and
# fail when any case fails. Environment: FBQUERY_BENCH_ROWS (rows per table),
# FBQUERY_BENCH_INSERT_ROWS (rows per insert pass, default 100000),
# FBQUERY_BLOB_MIB (size of the large blob, default 50; 4 with --smoke),
# FBQUERY_SERVER_HOST, FBQUERY_SERVER_PASSWORD_FILE, FBQUERY_BENCH_BUILD_DIR.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$fbquery_root
build=${FBQUERY_BENCH_BUILD_DIR:-$root/build-bench}

smoke=0
if [[ ${1:-} == --smoke ]]; then
    smoke=1
    shift
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFBQUERY_BUILD_BENCH=ON \
    -DFBQUERY_BUILD_TESTS=OFF -DFBQUERY_BUILD_FUZZ=OFF -DFBQUERY_BUILD_DEMO=ON
cmake --build "$build" --parallel "$(nproc)"

if ((smoke)); then
    export FBQUERY_BENCH_ROWS=${FBQUERY_BENCH_ROWS:-2000}
    export FBQUERY_BENCH_INSERT_ROWS=${FBQUERY_BENCH_INSERT_ROWS:-2000}
    export FBQUERY_BLOB_MIB=${FBQUERY_BLOB_MIB:-4}
    bench_args=(--benchmark_min_time=0.01)
else
    # Interleaved repetitions spread the machine's drift over every case alike.
    bench_args=(--benchmark_min_time=1 --benchmark_repetitions=7
        --benchmark_enable_random_interleaving=true)
fi

"$build/bench/fbquery-bench" "${bench_args[@]}" "$@"

# Peak RSS of the demo against two baselines on the same sample database: a
# program that only attaches and detaches, and one doing the demo's database
# work straight through the client API (bench/rss_probe.cpp). On the embedded
# engine, then over TCP against the server (as SYSDBA, on a copy of the sample
# that the server's user owns).
work=$(mktemp -d "${TMPDIR:-/tmp}/fbquery-rss-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
export FIREBIRD_LOCK=$work/fb-lock
mkdir -p "$FIREBIRD_LOCK"
"$root/scripts/make-sample-db.sh" "$work/vesk.fdb" VESK >/dev/null
mkdir "$work/server"
cp "$work/vesk.fdb" "$work/server/vesk.fdb"
chown -R firebird:firebird "$work/server"

server_password=$(fbquery_sysdba_password)
[[ -n $server_password ]] || { echo "bench: no SYSDBA password in $(fbquery_password_file)" >&2; exit 1; }

# Prints the peak RSS in kB of one run; the command's own output is not wanted
# here, but what it says on stderr is shown when the run fails.
peak_kb() {
    local report
    if ! report=$("$build/bench/fbquery-peak-rss" rss "$@" </dev/null 2>&1 >/dev/null); then
        echo "bench: failed: $1: $report" >&2
        return 1
    fi
    sed -n 's/^peak RSS \[rss\]: \([0-9]*\) kB$/\1/p' <<<"$report"
}

# The least of five interleaved runs of each.
measure() {
    local mode=$1 user=$2 password=$3 database=$4
    local attach=0 raw=0 demo=0 kb run
    for run in 1 2 3 4 5; do
        kb=$(peak_kb "$build/bench/fbquery-rss-probe" "$user" "$password" "$database")
        if ((run == 1 || kb < attach)); then attach=$kb; fi
        kb=$(peak_kb "$build/bench/fbquery-rss-probe" "$user" "$password" "$database" --raw-demo)
        if ((run == 1 || kb < raw)); then raw=$kb; fi
        kb=$(peak_kb "$build/demo/fbquery-demo" "$user" "$password" "$database")
        if ((run == 1 || kb < demo)); then demo=$kb; fi
    done
    printf '%-9s %14s %16s %12s %16s %14s\n' "$mode" "$attach" "$raw" "$demo" \
        "$((demo - attach))" "$((demo - raw))"
}

echo
echo "peak RSS, kB (best of 5 runs each)"
printf '%-9s %14s %16s %12s %16s %14s\n' mode "attach only" "raw demo work" "fbquery-demo" \
    "demo - attach" "demo - raw"
measure embedded VESK "" "$work/vesk.fdb"
measure tcp SYSDBA "$server_password" "${FBQUERY_SERVER_HOST:-localhost}:$work/server/vesk.fdb"
echo
"$build/bench/fbquery-rss-probe" VESK "" "$work/vesk.fdb" --query "select * from VESK"

# One large text blob read over TCP (so that the engine's caches stay in the
# server): how far each call raises the process's peak RSS, and its time.
blob_mib=${FBQUERY_BLOB_MIB:-50}
blob_db="${FBQUERY_SERVER_HOST:-localhost}:$work/server/blob.fdb"
"$build/bench/fbquery-blob-rss" make "$blob_db" SYSDBA "$server_password" "$blob_mib"
echo
echo "a $blob_mib MiB text blob over TCP, one read per process (least growth of 3 runs)"
for call in getBlob asString text rawValue stream raw; do
    best=
    for run in 1 2 3; do
        line=$("$build/bench/fbquery-blob-rss" read "$call" "$blob_db" SYSDBA "$server_password")
        growth=$(sed -n 's/.* growth_kb=\([0-9-]*\) .*/\1/p' <<<"$line")
        if [[ -z $best ]] || ((growth < best_growth)); then
            best=$line
            best_growth=$growth
        fi
    done
    echo "$best"
done

# Events, cancelling, the statement timeout, backup and restore: latency on
# both engines, in interleaved passes (bench/operations_bench.cpp).
echo
if ((smoke)); then
    "$build/bench/fbquery-operations-bench" 1
else
    "$build/bench/fbquery-operations-bench" 7
fi

# Requests through the pool against attaching and preparing per request, 16
# threads over TCP, and one acquire and release (bench/pool_bench.cpp).
echo
"$build/bench/fbquery-pool-bench" "${bench_args[@]}"
