#!/usr/bin/env bash
# Installs what is missing, builds the demo, makes the sample database on the
# embedded engine under sample/ and runs the demo against it. On a terminal
# the demo waits for a key at the end; otherwise (CI) its input is /dev/null.
# The listing is also kept in sample/demo-output.txt. Exits non-zero when a
# step fails or the demo prints a failure line (its own exit status is always 0).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$fbquery_root"

bash scripts/install.sh

cmake -S . -B build
cmake --build build --target fbquery-demo --parallel "$(nproc)"

database=$PWD/sample/vesk.fdb
# The same private lock folder for the script's isql-fb and for the demo.
export FIREBIRD_LOCK=$PWD/sample/fb-lock
bash scripts/make-sample-db.sh "$database" VESK

output=sample/demo-output.txt
echo "demo: build/demo/fbquery-demo VESK \"\" $database"
if [[ -t 0 && -z ${CI:-} ]]; then
    build/demo/fbquery-demo VESK "" "$database" | tee "$output"
else
    build/demo/fbquery-demo VESK "" "$database" </dev/null | tee "$output"
fi

if grep -q -E ':: error: 0|erro: [0-9]' "$output"; then
    echo "demo: the demo reported a failed step (see above)" >&2
    exit 1
fi
echo "demo: done"
