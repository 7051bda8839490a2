#!/usr/bin/env bash
# Creates the demo's sample database on the embedded engine: table VESK with
# one row whose 18 columns are of the kinds the demo's typed listing reads.
# Usage: scripts/make-sample-db.sh DATABASE_FILE [OWNER]
# The owner (default VESK) is the user the demo attaches as.
set -euo pipefail

database=${1:?usage: make-sample-db.sh DATABASE_FILE [OWNER]}
owner=${2:-VESK}
database=$(realpath -m "$database")
mkdir -p "$(dirname "$database")"
rm -f "$database"
# The embedded engine keeps its lock files here rather than in a folder the server owns.
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$(dirname "$database")/fb-lock}
mkdir -p "$FIREBIRD_LOCK"

isql-fb -q -b <<SQL
create database '$database' user '$owner' page_size 4096 default character set NONE;
create table VESK (
    V0  varchar(40),
    V1  char(10),
    V2  smallint,
    V3  integer,
    V4  numeric(9,2),
    V5  numeric(18,4),
    V6  numeric(4,1),
    V7  double precision,
    V8  numeric(15,2),
    V9  decimal(9,3),
    V10 varchar(20),
    V11 date,
    V12 time,
    V13 timestamp,
    V14 bigint,
    V15 float,
    V16 double precision,
    V17 blob sub_type text
);
commit;
insert into VESK values (
    'first row', 'fixed', -5, 123456, 1234567.89, 12345678901234.5678, 123.4,
    2.5, 1234567890123.45, 123456.789, 'fifty percent 50%',
    '2010-12-25', '14:05:09', '2011-02-01 03:04:05.1234',
    5000000000, 0.5, -1.25, 'A text blob of the sample row.'
);
commit;
SQL
echo "sample database: $database (owner $owner)"
