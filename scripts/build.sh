#!/usr/bin/env bash
# Configures and builds, side by side:
#   build/        tests and benchmarks, the tests also on Firebird 5
#                 (FBQUERY_FIREBIRD5: the wheel scripts/install.sh puts in .fb5/)
#   build-asan/   tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   build-tsan/   tests under ThreadSanitizer
#   build-clang/  tests built by clang++, with the compile commands that
#                 scripts/check-tidy.sh reads
# With --quick, build/ only (scripts/test.sh --quick).
# Warnings are errors, and the sources must be laid out as .clang-format says
# (scripts/check-format.sh). Each part is asked for with ON, so that a missing
# need stops the configure instead of leaving tests out (the fuzz target has
# its own build, scripts/fuzz.sh). Extra configure arguments: FBQUERY_CMAKE_ARGS.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root"

quick=false
if [[ ${1:-} == --quick ]]; then
    quick=true
fi

bash scripts/check-format.sh

jobs=$(nproc)
read -r -a extra <<<"${FBQUERY_CMAKE_ARGS:-}"

# Output goes to <dir>/build.log, shown once all builds are done.
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBQUERY_WERROR=ON "$@" "${extra[@]}" &&
        cmake --build "$dir" --parallel "$jobs"
} </dev/null

dirs=(build)
$quick || dirs+=(build-asan build-tsan build-clang)
mkdir -p "${dirs[@]}"
build build -DFBQUERY_BUILD_TESTS=ON -DFBQUERY_BUILD_BENCH=ON -DFBQUERY_BUILD_FUZZ=OFF \
    -DFBQUERY_FIREBIRD5=ON >build/build.log 2>&1 &
pids=($!)
if ! $quick; then
    build build-asan -DFBQUERY_BUILD_TESTS=ON -DFBQUERY_BUILD_BENCH=OFF -DFBQUERY_BUILD_FUZZ=OFF \
        -DFBQUERY_SANITIZE="address;undefined" >build-asan/build.log 2>&1 &
    pids+=($!)
    build build-tsan -DFBQUERY_BUILD_TESTS=ON -DFBQUERY_BUILD_BENCH=OFF -DFBQUERY_BUILD_FUZZ=OFF \
        -DFBQUERY_SANITIZE=thread >build-tsan/build.log 2>&1 &
    pids+=($!)
    build build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DFBQUERY_BUILD_TESTS=ON -DFBQUERY_BUILD_BENCH=OFF -DFBQUERY_BUILD_FUZZ=OFF \
        >build-clang/build.log 2>&1 &
    pids+=($!)
fi

failed=()
for i in "${!dirs[@]}"; do
    if ! wait "${pids[$i]}"; then
        failed+=("${dirs[$i]}")
    fi
done
for dir in "${dirs[@]}"; do
    echo "===== $dir"
    cat "$dir/build.log"
done
if ((${#failed[@]} > 0)); then
    echo "build: failed in ${failed[*]}" >&2
    exit 1
fi
echo "build: ${dirs[*]} built"
