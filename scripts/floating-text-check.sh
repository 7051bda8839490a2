#!/usr/bin/env bash
# Compares platform::floatingText with snprintf("%.21g") on 10^9 seeded bit
# patterns, on every core, and prints the count and every mismatch: one run of
# uniform patterns and one inside the exact 128-bit conversion's range (the
# unit test's two random runs, at CI's 10^7 by default). Builds the unit test
# in build/ first, as scripts/build.sh configures it. Exits non-zero on any
# mismatch.
#
#   FBQUERY_FLOATING_TEXT_SAMPLES  patterns per run (default 1000000000)
#   FBQUERY_FLOATING_TEXT_THREADS  threads (default: every core)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBQUERY_WERROR=ON \
    -DFBQUERY_BUILD_TESTS=ON -DFBQUERY_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target test_floating_text >/dev/null

FBQUERY_FLOATING_TEXT_SAMPLES="${FBQUERY_FLOATING_TEXT_SAMPLES:-1000000000}" \
FBQUERY_FLOATING_TEXT_THREADS="${FBQUERY_FLOATING_TEXT_THREADS:-$(nproc)}" \
    "$build/tests/test_floating_text" --gtest_filter='FloatingTextRandom.*' --gtest_brief=1
