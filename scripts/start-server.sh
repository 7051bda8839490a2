#!/usr/bin/env bash
# Starts the Firebird server for the .server tests unless 127.0.0.1:3050 already
# accepts connections, then waits until it does. Exits non-zero with the reason
# when it cannot.
set -euo pipefail

password_file=${FBQUERY_SERVER_PASSWORD_FILE:-/etc/firebird/3.0/SYSDBA.password}
init_script=/etc/init.d/firebird3.0

accepting() {
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

fail() {
    echo "start-server: $*" >&2
    if [[ -r /var/log/firebird/firebird3.0.log ]]; then
        echo "start-server: end of /var/log/firebird/firebird3.0.log:" >&2
        tail -n 20 /var/log/firebird/firebird3.0.log >&2
    fi
    exit 1
}

if [[ ! -r $password_file ]]; then
    fail "cannot read the SYSDBA password file $password_file (the server tests need it)"
fi

if accepting; then
    echo "start-server: Firebird already accepts connections on 127.0.0.1:3050"
    exit 0
fi

[[ -x $init_script ]] || fail "$init_script is missing: is firebird3.0-server installed?"
((EUID == 0)) || fail "the server is not running and starting it needs root"
"$init_script" start </dev/null || fail "$init_script start failed"

# The guardian forks the server; give it up to 30 seconds to listen.
for _ in $(seq 60); do
    if accepting; then
        echo "start-server: Firebird accepts connections on 127.0.0.1:3050"
        exit 0
    fi
    sleep 0.5
done
fail "Firebird does not accept connections on 127.0.0.1:3050 after 30 seconds"
