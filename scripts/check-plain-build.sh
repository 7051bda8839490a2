#!/usr/bin/env bash
# Configures and builds this tree as a machine without the test tools would:
# GoogleTest, Google Benchmark and Doxygen hidden from CMake. The plain
# `cmake -S . -B build && cmake --build build` must then succeed, build the
# library and the demo and no test, and name what it left out on one line.
# Usage: scripts/check-plain-build.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/fbquery-plain.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-plain-build: FAILED: $*" >&2
    exit 1
}

cmake -S "$fbquery_root" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON \
    >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    fail "the configure failed"
}
mapfile -t left_out < <(grep '^-- fbquery: left out ' "$work/configure.log" || true)
((${#left_out[@]} == 1)) || fail "expected one 'fbquery: left out' line, got ${#left_out[@]}"
for part in "the tests (GoogleTest" "the benchmarks (Google Benchmark"; do
    [[ ${left_out[0]} == *"$part"* ]] || fail "the line does not name $part: ${left_out[0]}"
done
echo "check-plain-build: ${left_out[0]#-- }"

cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 || {
    cat "$work/build.log"
    fail "the build failed"
}
for built in src/libfbquery.a demo/fbquery-demo; do
    [[ -f $work/build/$built ]] || fail "$built was not built"
done
[[ ! -e $work/build/tests ]] || fail "tests were configured"
echo "check-plain-build: passed: libfbquery.a and fbquery-demo built, no tests configured"
