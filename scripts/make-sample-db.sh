#!/usr/bin/env bash
# Creates the demo's sample database on the embedded engine and runs
# support/sample.sql in it: table VESK with one row whose 18 columns are of the
# kinds the demo's typed listing reads.
# Usage: scripts/make-sample-db.sh DATABASE_FILE [OWNER]
# The owner (default VESK) is the user the demo attaches as.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

database=${1:?usage: make-sample-db.sh DATABASE_FILE [OWNER]}
owner=${2:-VESK}
database=$(realpath -m "$database")
mkdir -p "$(dirname "$database")"
rm -f "$database"
# The embedded engine keeps its lock files here rather than in a folder the server owns.
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$(dirname "$database")/fb-lock}
mkdir -p "$FIREBIRD_LOCK"

{
    echo "create database '$database' user '$owner' page_size 4096 default character set NONE;"
    cat "$fbquery_root/support/sample.sql"
} | isql-fb -q -b
echo "sample database: $database (owner $owner)"
