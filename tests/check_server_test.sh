#!/usr/bin/env bash
# scripts/check-server.sh against a listener that accepts and never answers (a
# hung server: the check must fail within its bound, saying so) and against the
# real server on 127.0.0.1:3050 (it must pass).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

port_file=$(mktemp)
python3 -c '
import socket, sys, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
open(sys.argv[1], "w").write(str(listener.getsockname()[1]))
held = []
listener.settimeout(30)
end = time.time() + 30
while time.time() < end:
    try:
        held.append(listener.accept()[0])
    except socket.timeout:
        break
' "$port_file" &
listener=$!
trap 'kill "$listener" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 50); do
    [[ -s $port_file ]] && break
    sleep 0.1
done
port=$(cat "$port_file")

if output=$(bash "$root/scripts/check-server.sh" 127.0.0.1 "$port" 2 2>&1); then
    echo "FAIL: the check passed against a listener that never answers: $output"
    exit 1
fi
if [[ $output != *"did not answer an attach within 2 s: the server hangs; stopping"* ]]; then
    echo "FAIL: unexpected words for a hung server: $output"
    exit 1
fi
echo "hung listener: $output"

output=$(bash "$root/scripts/check-server.sh")
echo "real server: $output"
