#!/usr/bin/env bash
# Counts the client-side instructions of one pass of each table case with
# callgrind (collecting only inside the case's passes), on both tables and in
# both modes, and of one pass of each insert case, and prints the
# library-to-raw and library-to-SOCI ratios (SOCI when the benchmark was built
# with it). Unlike wall-clock rates, the counts do not move with the machine's
# load or the server's latency, so they show what the library itself adds. On
# the embedded engine they include the engine's own work, the same for every
# case. Needs valgrind and the Firebird server.
#
# Usage: scripts/bench-instructions.sh
# Environment: FBQUERY_BENCH_ROWS (rows per table, default 20000; the blob
# table gets a tenth, as each blob costs round trips), FBQUERY_BENCH_INSERT_ROWS
# (rows per insert pass, default 20000), FBQUERY_BENCH_BUILD_DIR.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$fbquery_root
build=${FBQUERY_BENCH_BUILD_DIR:-$root/build-bench}
rows=${FBQUERY_BENCH_ROWS:-20000}
insert_rows=${FBQUERY_BENCH_INSERT_ROWS:-20000}

command -v valgrind >/dev/null || { echo "bench-instructions: valgrind is not installed" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFBQUERY_BUILD_BENCH=ON \
    -DFBQUERY_BUILD_TESTS=OFF -DFBQUERY_BUILD_FUZZ=OFF -DFBQUERY_BUILD_DEMO=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fbquery-instr-XXXXXX")
trap 'rm -rf "$work"' EXIT

cases=(raw_convert raw_reuse raw_fetch asString text getters typed)
inserters=(raw library library_list alternating library_batch)
# Listing needs no database; it still prints the case names when it exits non-zero.
if "$build/bench/fbquery-bench" --benchmark_list_tests=true --benchmark_filter='^soci/' 2>/dev/null |
    grep -q '^soci/'; then
    cases+=(soci soci_typed)
    inserters+=(soci)
fi
runs=()
for mode in embedded tcp; do
    for table in blob plain; do
        for case in "${cases[@]}"; do
            runs+=("$case/$table/$mode")
        done
    done
    for inserter in "${inserters[@]}"; do
        runs+=("insert/$inserter/$mode")
    done
done

# One callgrind process per case, as many at a time as there are cores.
count() {
    local name=$1 case=${1%%/*} table collect table_rows
    table=${name#*/}
    table=${table%/*}
    table_rows=$rows
    [[ $table == blob ]] && table_rows=$((rows / 10))
    case $case in
    raw_*) collect='*rawCase*' ;;
    soci*) collect='*sociPasses*' ;;
    # The insert loop itself (libraryInsert for every library form but
    # alternatingInsert); the table's fixture rows do not matter there.
    insert) collect="*${table%%_*}Insert(*" table_rows=2000 ;;
    *) collect='*libraryCase*' ;;
    esac
    FBQUERY_BENCH_ROWS=$table_rows FBQUERY_BENCH_INSERT_ROWS=$insert_rows valgrind --tool=callgrind \
        --callgrind-out-file=/dev/null --toggle-collect="$collect" \
        "$build/bench/fbquery-bench" --benchmark_filter="^$name/" --benchmark_min_time=0 \
        >"$work/${name//\//_}.log" 2>&1 || { echo "bench-instructions: $name failed:" >&2; tail -n 20 "$work/${name//\//_}.log" >&2; return 1; }
}
export -f count
export build rows insert_rows work
printf '%s\n' "${runs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'count "$@"' _ {}

collected() {
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/${1//\//_}.log"
}
# A run's count in millions, as a column of the tables below.
millions() {
    printf ' %12.1f' "$(awk -v n="$(collected "$1")" 'BEGIN { print n / 1e6 }')"
}

echo "instructions of one pass (millions); ${rows} plain rows, $((rows / 10)) blob rows"
printf '%-22s' ""
printf ' %12s' "${cases[@]}"
echo
for mode in embedded tcp; do
    for table in blob plain; do
        printf '%-22s' "$table table, $mode"
        for case in "${cases[@]}"; do
            millions "$case/$table/$mode"
        done
        echo
    done
done
echo
echo "instructions of one insert pass (millions); ${insert_rows} rows"
printf '%-22s' ""
printf ' %12s' "${inserters[@]}"
echo
for mode in embedded tcp; do
    printf '%-22s' "$mode"
    for inserter in "${inserters[@]}"; do
        millions "insert/$inserter/$mode"
    done
    echo
done
echo
# Fewer instructions is faster, so the ratio is the peer's count over the
# library's, as rates are.
ratio() {
    local label=$1 peer=$2 library=$3 table=$4 mode=$5
    [[ " ${cases[*]} " == *" $peer "* ]] || return 0
    awk -v p="$(collected "$peer/$table/$mode")" -v l="$(collected "$library/$table/$mode")" \
        -v label="$label" -v t="$table table, $mode" \
        'BEGIN { printf "instruction ratio %s [%s]: %.3f\n", label, t, p / l }'
}
for mode in embedded tcp; do
    for table in blob plain; do
        ratio asString/raw_convert raw_convert asString "$table" "$mode"
        ratio getters/raw_convert raw_convert getters "$table" "$mode"
        ratio asString/raw_reuse raw_reuse asString "$table" "$mode"
        ratio asString/soci soci asString "$table" "$mode"
        ratio text/asString asString text "$table" "$mode"
        ratio text/raw_convert raw_convert text "$table" "$mode"
        ratio typed/raw_fetch raw_fetch typed "$table" "$mode"
        ratio typed/soci_typed soci_typed typed "$table" "$mode"
        ratio typed/getters getters typed "$table" "$mode"
    done
done
for mode in embedded tcp; do
    awk -v a="$(collected "insert/alternating/$mode")" -v l="$(collected "insert/library/$mode")" \
        -v m="$mode" 'BEGIN { printf "instruction ratio insert library/alternating [%s]: %.3f\n", m, l / a }'
    for library in library library_list; do
        for peer in raw soci; do
            [[ " ${inserters[*]} " == *" $peer "* ]] || continue
            awk -v p="$(collected "insert/$peer/$mode")" -v l="$(collected "insert/$library/$mode")" \
                -v label="$library/$peer" -v m="$mode" \
                'BEGIN { printf "instruction ratio insert %s [%s]: %.3f\n", label, m, p / l }'
        done
    done
done
