#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of src/
# and the library headers they include, in parallel, with the compile commands
# of a tree built by clang++ (scripts/build.sh makes build-clang/ with
# CMAKE_EXPORT_COMPILE_COMMANDS=ON). Any finding fails it.
# Usage: scripts/check-tidy.sh [BUILD_DIR]     (default: build-clang)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root"

build=${1:-build-clang}
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [[ -z $tidy ]]; then
    echo "check-tidy: clang-tidy not found (Debian: apt-get install clang-tidy)" >&2
    exit 1
fi
if [[ ! -f $build/compile_commands.json ]]; then
    echo "check-tidy: no $build/compile_commands.json: configure $build with" \
        "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON (scripts/build.sh does)" >&2
    exit 1
fi

mapfile -t files < <(git ls-files -- 'src/*.cpp')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One clang-tidy per file, as many at once as there are cores; each prints
# only its findings (--quiet), and exits non-zero on one.
if ! printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet >"$log" 2>&1; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" >&2 || true
    echo "check-tidy: FAILED: findings above (.clang-tidy says which checks run)" >&2
    exit 1
fi
echo "check-tidy: ${#files[@]} files of src/ pass .clang-tidy's checks"
