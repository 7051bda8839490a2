#!/usr/bin/env bash
# Starts the Firebird server for the .server tests unless 127.0.0.1:3050 already
# accepts connections, waits until it does, then checks that it answers a real
# attach (scripts/check-server.sh). Exits non-zero with the reason when it cannot.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

password_file=$(fbquery_password_file)
init_script=/etc/init.d/firebird3.0
security_db=/var/lib/firebird/3.0/system/security3.fdb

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

# The package sets SYSDBA's password only when it could start the server while
# installing, which a container's policy-rc.d forbids; then it is set here, the
# way the package does it: with the server stopped, through the embedded engine.
if [[ -z $(fbquery_sysdba_password "$password_file") ]]; then
    ((EUID == 0)) || fail "no SYSDBA password in $password_file, and setting one needs root"
    [[ -f $security_db ]] || fail "no security database $security_db: is firebird3.0-server installed?"
    echo "start-server: no SYSDBA password in $password_file; setting a new one"
    if accepting; then
        "$init_script" stop </dev/null || fail "$init_script stop failed"
    fi
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    lock=$(mktemp -d)
    echo "create or alter user sysdba password '$password';" |
        FIREBIRD_LOCK=$lock isql-fb -q -b -user sysdba "$security_db" ||
        { rm -rf "$lock"; fail "cannot set the SYSDBA password in $security_db"; }
    rm -rf "$lock"
    (umask 077 && printf 'ISC_USER=sysdba\nISC_PASSWORD="%s"\n' "$password" >"$password_file")
    unset password
fi

if accepting; then
    echo "start-server: Firebird already accepts connections on 127.0.0.1:3050"
    exec bash "$fbquery_root/scripts/check-server.sh"
fi

[[ -x $init_script ]] || fail "$init_script is missing: is firebird3.0-server installed?"
((EUID == 0)) || fail "the server is not running and starting it needs root"
"$init_script" start </dev/null || fail "$init_script start failed"

# The guardian forks the server; give it up to 30 seconds to listen.
for _ in $(seq 60); do
    if accepting; then
        echo "start-server: Firebird accepts connections on 127.0.0.1:3050"
        exec bash "$fbquery_root/scripts/check-server.sh"
    fi
    sleep 0.5
done
fail "Firebird does not accept connections on 127.0.0.1:3050 after 30 seconds"
