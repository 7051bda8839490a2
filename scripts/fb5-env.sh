#!/usr/bin/env bash
# Runs COMMAND with Firebird 5.0's client and embedded engine, the wheel that
# scripts/install.sh put under .fb5/: FIREBIRD names the wheel's runtime folder
# (without it the client finds neither its messages nor its engine),
# LD_LIBRARY_PATH puts its libfbclient.so.2 before Debian's Firebird 3 one, and
# FIREBIRD_LOCK, unless already set, is .fb5/lock (an embedded attach needs a
# lock folder it may write). Without COMMAND it prints the three exports, for
# eval "$(scripts/fb5-env.sh)".
# Usage: scripts/fb5-env.sh [COMMAND [ARGUMENT...]]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

runtime=${FBQUERY_FIREBIRD5_RUNTIME:-$fbquery_root/.fb5/site/firebird/embedded/runtime}
if [[ ! -e $runtime/libfbclient.so.2 ]]; then
    echo "fb5-env: no Firebird 5 client in $runtime; run scripts/install.sh" >&2
    exit 1
fi
lock=${FIREBIRD_LOCK:-$fbquery_root/.fb5/lock}
mkdir -p "$lock"
library_path=$runtime${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
if (($# == 0)); then
    printf 'export FIREBIRD=%q FIREBIRD_LOCK=%q LD_LIBRARY_PATH=%q\n' "$runtime" "$lock" "$library_path"
    exit 0
fi
export FIREBIRD=$runtime FIREBIRD_LOCK=$lock LD_LIBRARY_PATH=$library_path
exec "$@"
