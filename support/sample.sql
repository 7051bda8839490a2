-- The demo's sample table: one column of each kind the demo's typed listing
-- reads, and one row. scripts/make-sample-db.sh runs this with isql-fb on the
-- database it creates; tests and benchmarks read it through sample_table.h,
-- which wants one column and one value a line.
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
    'first row',
    'fixed',
    -5,
    123456,
    1234567.89,
    12345678901234.5678,
    123.4,
    2.5,
    1234567890123.45,
    123456.789,
    'fifty percent 50%',
    '2010-12-25',
    '14:05:09',
    '2011-02-01 03:04:05.1234',
    5000000000,
    0.5,
    -1.25,
    'A text blob of the sample row.'
);
commit;
