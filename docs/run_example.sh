#!/usr/bin/env bash
# Runs one docs example as its ctest does: a fresh sample database in FOLDER,
# the program with that database's path as its one argument, then its output
# compared byte for byte with EXPECTED. Fails when the program does not exit 0
# or prints anything else.
# Usage: docs/run_example.sh MAKE_SAMPLE_DB FOLDER PROGRAM EXPECTED
set -euo pipefail
make_sample=$1 folder=$2 program=$3 expected=$4

rm -rf "$folder"
mkdir -p "$folder"
bash "$make_sample" "$folder/vesk.fdb" VESK >/dev/null
status=0
"$program" "$folder/vesk.fdb" </dev/null >"$folder/output.txt" || status=$?
if ! diff -u "$expected" "$folder/output.txt"; then
    echo "run_example: $(basename "$program") printed other than $(basename "$expected") (diff above)" >&2
    exit 1
fi
if ((status != 0)); then
    echo "run_example: $(basename "$program") exited with $status" >&2
    exit 1
fi
echo "run_example: $(basename "$program") printed $(basename "$expected") and exited 0"
