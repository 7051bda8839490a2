#!/usr/bin/env bash
# Counts the client-side instructions of one pass of each table case with
# callgrind (collecting only inside the case), on both tables and in both
# modes, and prints the library-to-raw ratios. Unlike wall-clock rates, the
# counts do not move with the machine's load or the server's latency, so they
# show what the library itself adds. Needs valgrind and the Firebird server.
#
# Usage: scripts/bench-instructions.sh
# Environment: FBQUERY_BENCH_ROWS (rows per table, default 20000; the blob
# table gets a tenth, as each blob costs round trips), FBQUERY_BENCH_BUILD_DIR.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$fbquery_root
build=${FBQUERY_BENCH_BUILD_DIR:-$root/build-bench}
rows=${FBQUERY_BENCH_ROWS:-20000}

command -v valgrind >/dev/null || { echo "bench-instructions: valgrind is not installed" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFBQUERY_BUILD_BENCH=ON \
    -DFBQUERY_BUILD_TESTS=OFF -DFBQUERY_BUILD_DEMO=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fbquery-instr-XXXXXX")
trap 'rm -rf "$work"' EXIT

cases=(raw_convert raw_reuse asString getters)
runs=()
for mode in embedded tcp; do
    for table in blob plain; do
        for case in "${cases[@]}"; do
            runs+=("$case/$table/$mode")
        done
    done
done

# One callgrind process per case, as many at a time as there are cores.
count() {
    local name=$1 case=${1%%/*} table collect table_rows
    table=${name#*/}
    table=${table%/*}
    table_rows=$rows
    [[ $table == blob ]] && table_rows=$((rows / 10))
    collect='*libraryCase*'
    [[ $case == raw_* ]] && collect='*rawCase*'
    FBQUERY_BENCH_ROWS=$table_rows valgrind --tool=callgrind \
        --callgrind-out-file=/dev/null --toggle-collect="$collect" \
        "$build/bench/fbquery-bench" --benchmark_filter="^$name/" --benchmark_min_time=0 \
        >"$work/${name//\//_}.log" 2>&1 || { echo "bench-instructions: $name failed:" >&2; tail -n 20 "$work/${name//\//_}.log" >&2; return 1; }
}
export -f count
export build rows work
printf '%s\n' "${runs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'count "$@"' _ {}

collected() {
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/${1//\//_}.log"
}

echo "instructions of one pass (millions); ${rows} plain rows, $((rows / 10)) blob rows"
printf '%-22s' ""
printf ' %12s' "${cases[@]}"
echo
for mode in embedded tcp; do
    for table in blob plain; do
        printf '%-22s' "$table table, $mode"
        for case in "${cases[@]}"; do
            printf ' %12.1f' "$(awk -v n="$(collected "$case/$table/$mode")" 'BEGIN { print n / 1e6 }')"
        done
        echo
    done
done
echo
# Fewer instructions is faster, so the ratio is raw over library, as rates are.
for mode in embedded tcp; do
    for table in blob plain; do
        raw=$(collected "raw_convert/$table/$mode")
        reuse=$(collected "raw_reuse/$table/$mode")
        text=$(collected "asString/$table/$mode")
        typed=$(collected "getters/$table/$mode")
        awk -v r="$raw" -v u="$reuse" -v a="$text" -v g="$typed" -v t="$table table, $mode" 'BEGIN {
            printf "instruction ratio asString/raw_convert [%s]: %.3f\n", t, r / a
            printf "instruction ratio getters/raw_convert [%s]: %.3f\n", t, r / g
            printf "instruction ratio asString/raw_reuse [%s]: %.3f\n", t, u / a
        }'
    done
done
