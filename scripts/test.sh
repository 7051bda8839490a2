#!/usr/bin/env bash
# Installs what is missing, starts the Firebird server, builds build/,
# build-asan/, build-tsan/ and build-clang/ (scripts/build.sh), and runs every
# test: each database test against the embedded engine and against the server
# in build/ and in both sanitizer builds, and in build/ once more on Firebird
# 5 (its embedded engine, and its client against the server; label fb5), plus
# the valgrind checks (label memcheck) and the install checks (label install:
# scripts/check-install.sh, static and shared), both in build/ only; the unit and embedded suites of the
# clang++ build; clang-tidy over src/ (scripts/check-tidy.sh); and short runs
# of the benchmarks and the fuzzer. Exits non-zero if anything fails.
#
# --quick: build/ only, and its tests but the server suites, the valgrind
# checks, the install checks and the Firebird 5 runs
# (ctest -LE 'server|memcheck|install|fb5'): no server is needed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root"

quick=false
if [[ ${1:-} == --quick ]]; then
    quick=true
elif (($# > 0)); then
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
fi

bash scripts/install.sh
jobs=$(nproc)
if $quick; then
    bash scripts/build.sh --quick
    echo "===== ctest in build (no server, memcheck, install or Firebird 5 tests)"
    ctest --test-dir build --output-on-failure --parallel "$jobs" -LE 'server|memcheck|install|fb5' </dev/null
    echo "test: quick tier passed"
    exit 0
fi

bash scripts/start-server.sh
bash scripts/build.sh

failed=()
for dir in build build-asan build-tsan; do
    echo "===== ctest in $dir"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" </dev/null || failed+=("ctest in $dir")
done
# The clang++ build checks what a second compiler reads differently in our
# code; the server suites run the same code of ours over another provider, and
# the valgrind and install checks are about the program, not the compiler: the
# other trees run those.
echo "===== ctest in build-clang (no server, memcheck or install tests)"
ctest --test-dir build-clang --output-on-failure --parallel "$jobs" -LE 'server|memcheck|install' </dev/null ||
    failed+=("ctest in build-clang")
echo "===== scripts/check-tidy.sh"
bash scripts/check-tidy.sh build-clang </dev/null || failed+=("scripts/check-tidy.sh")

# Short runs of the benchmarks and the fuzzer (bounded by default), which build
# their own trees.
echo "===== scripts/bench.sh --smoke"
bash scripts/bench.sh --smoke </dev/null || failed+=("scripts/bench.sh --smoke")
echo "===== scripts/fuzz.sh"
bash scripts/fuzz.sh </dev/null || failed+=("scripts/fuzz.sh")

if ((${#failed[@]} > 0)); then
    printf 'test: FAILED: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "test: all passed"
