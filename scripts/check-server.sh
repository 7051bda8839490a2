#!/usr/bin/env bash
# Checks that the Firebird server at HOST (default 127.0.0.1) on PORT (default
# 3050) answers a real attach within SECONDS (default 20), so that a hung
# server stops the test run at once instead of every server suite waiting out
# its time limit. Exits non-zero with the reason when it does not.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

host=${1:-127.0.0.1}
port=${2:-3050}
seconds=${3:-20}
answer=$(fbquery_server_answers "$host" "$port" "$seconds") && rc=0 || rc=$?
if ((rc == 0)); then
    echo "check-server: $host/$port answers: ${answer//$'\n'/ }"
    exit 0
fi
if ((rc == 124 || rc == 137)); then
    echo "check-server: $host/$port did not answer an attach within $seconds s: the server hangs; stopping" >&2
else
    echo "check-server: $host/$port refused an attach: ${answer//$'\n'/ }" >&2
fi
exit 1
