#!/usr/bin/env bash
# Installs what is missing, starts the Firebird server, builds build/,
# build-asan/ and build-tsan/, and runs every test: each database test against
# the embedded engine and against the server, in all three builds, plus the
# valgrind checks (label memcheck) and the install check (install_consumers,
# scripts/check-install.sh), both in build/ only. Exits non-zero if anything
# fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root"

bash scripts/install.sh
bash scripts/start-server.sh
bash scripts/build.sh

jobs=$(nproc)
failed=()
for dir in build build-asan build-tsan; do
    echo "===== ctest in $dir"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" </dev/null || failed+=("ctest in $dir")
done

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
