#!/usr/bin/env bash
# Builds the libFuzzer target with clang in build-fuzz/ and runs it for a bounded
# time over a scratch copy of fuzz/corpus/, which stays as committed. Exits
# non-zero when the fuzzer finds a crash, a sanitizer report, a leak or a timeout;
# the input that did it is kept in build-fuzz/fuzz-artifacts/.
#
#   FBQUERY_FUZZ_TIME       seconds to run (default 60)
#   FBQUERY_FUZZ_RUNS       inputs to run (default 1000000); whichever ends first
#   FBQUERY_FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   FBQUERY_FUZZ_CXX        clang++ to build with (default clang++, else clang++-14)
# Further arguments go to the fuzzer after these, and so override them, e.g.
#   scripts/fuzz.sh -max_total_time=600 -jobs=4 -workers=4
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$fbquery_root
build="${FBQUERY_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FBQUERY_FUZZ_TIME:-60}"
runs="${FBQUERY_FUZZ_RUNS:-1000000}"

cxx="${FBQUERY_FUZZ_CXX:-}"
if [[ -z "$cxx" ]]; then
    for candidate in clang++ clang++-14; do
        if command -v "$candidate" >/dev/null 2>&1; then
            cxx="$candidate"
            break
        fi
    done
fi
if [[ -z "$cxx" ]]; then
    echo "fuzz.sh: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
fi

cmake -S "$root" -B "$build" \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFBQUERY_BUILD_FUZZ=ON \
    -DFBQUERY_BUILD_TESTS=OFF \
    -DFBQUERY_BUILD_BENCH=OFF \
    -DFBQUERY_BUILD_DEMO=OFF
cmake --build "$build" --target fbquery_column_fuzzer --parallel "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$root"/fuzz/corpus/* "$work/corpus/"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

# Sanitizer reports end the run; UBSan's carry a stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

"$build/fuzz/fbquery_column_fuzzer" \
    -max_total_time="$seconds" \
    -runs="$runs" \
    -timeout=30 \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" \
    "$@" \
    "$work/corpus"
