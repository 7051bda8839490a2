#!/usr/bin/env python3
"""Writes the seed corpus of fbquery_column_fuzzer.

One small input per column kind and per statement or blob path, in the layout
that fuzz/input.h describes and fuzz/input.cpp parses. A seed's fields that
the layout cannot carry as given stop the run, so that every seed means what
its name says.

  python3 fuzz/make_corpus.py             rewrites fuzz/corpus/
  python3 fuzz/make_corpus.py FOLDER      writes the seeds into FOLDER, new or empty
  python3 fuzz/make_corpus.py --describe  prints each seed's fields, one line each, as
                                          fbquery_fuzz_replay --describe prints them

fuzz/check_corpus.sh (a ctest) checks fuzz/corpus/ against both.
"""

import dataclasses
import datetime
import pathlib
import struct
import sys
import typing

# Type codes of ibase.h; a code with NULLABLE set describes a nullable column.
SQL_TEXT = 452
SQL_VARYING = 448
SQL_SHORT = 500
SQL_LONG = 496
SQL_FLOAT = 482
SQL_DOUBLE = 480
SQL_TIMESTAMP = 510
SQL_BLOB = 520
SQL_ARRAY = 540
SQL_QUAD = 550
SQL_TYPE_TIME = 560
SQL_TYPE_DATE = 570
SQL_INT64 = 580
SQL_BOOLEAN = 32764
NULLABLE = 1

# The codes a type byte picks from, in input.cpp's order (knownCodes).
KNOWN = [SQL_TEXT, SQL_VARYING, SQL_SHORT, SQL_LONG, SQL_INT64, SQL_FLOAT, SQL_DOUBLE,
         SQL_TIMESTAMP, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_BLOB, SQL_ARRAY, SQL_BOOLEAN]

# Statement paths: the flags byte % 8.
NORMAL, START_FAILS, PREPARE_FAILS, EXECUTE_FAILS, NO_COLUMNS = 0, 4, 5, 6, 7
PATH_NAMES = {NORMAL: "normal", START_FAILS: "start_fails", PREPARE_FAILS: "prepare_fails",
              EXECUTE_FAILS: "execute_fails", NO_COLUMNS: "no_columns"}
# Flags bits above the path: an indicator, an alias follows the name.
INDICATOR_FOLLOWS, ALIAS_FOLLOWS = 8, 16

# Offset modes: the slot's offset counts from the start of rowBuffer, or back
# from the last offset where the slot fits.
FROM_START, FROM_END = 0, 1

# The codes a failing blob call picks from, in input.cpp's order (failureCodes).
FAILURES = ["isc_bad_segstr_id", "isc_bad_segstr_handle", "isc_io_error", "isc_network_error",
            "isc_virmemexh"]

# Segment read results besides FAILURES.
OK, SEGMENT, EOF = "ok", "isc_segment", "isc_segstr_eof"
SEGMENT_RESULTS = {OK: 0, SEGMENT: 1, EOF: 2}

SEGMENT_SIZE = 80  # bytes per segment read
NAME_SIZE = 32     # bytes of sqlname

DAY_ZERO = datetime.date(1858, 11, 17)  # day 0 of an ISC_DATE
TICKS = 10000                           # ISC_TIME units per second


def isc_date(day):
    return (day - DAY_ZERO).days


def isc_time(hour, minute, second):
    return ((hour * 60 + minute) * 60 + second) * TICKS


@dataclasses.dataclass
class Column:
    """One seed: a column's descriptor and slot, and how the stubs answer."""
    sqltype: int
    scale: int = 0
    length: int = 0
    slot: bytes = b""
    offset_mode: int = FROM_START
    offset: int = 0
    fill: int = 0xA5
    path: int = NORMAL
    name: bytes = b""
    name_length: typing.Optional[int] = None  # sqlname_length; len(name) when None
    indicator: typing.Optional[int] = None    # the row's indicator; None: -1 if nullable, else 0
    alias: typing.Optional[bytes] = None      # aliasname; None: no alias field
    alias_length: typing.Optional[int] = None  # aliasname_length; len(alias) when None
    blob_open: typing.Optional[str] = None    # a FAILURES name, or None for success
    blob_close: typing.Optional[str] = None
    segments: typing.Sequence[typing.Tuple[str, bytes]] = ()  # (result, data) per read

    def sqlname_length(self):
        return len(self.name) if self.name_length is None else self.name_length

    def aliasname_length(self):
        if self.alias is None:
            return 0
        return len(self.alias) if self.alias_length is None else self.alias_length

    def row_indicator(self):
        if self.indicator is not None:
            return self.indicator
        return -1 if self.sqltype & NULLABLE else 0

    def flags(self):
        return (self.path | (INDICATOR_FOLLOWS if self.indicator is not None else 0)
                | (ALIAS_FOLLOWS if self.alias is not None else 0))


def need(holds, what):
    if not holds:
        raise ValueError(what)


def failing(name):
    """The byte that makes a blob open or close fail with `name`: never 0."""
    index = FAILURES.index(name)
    return index if index != 0 else len(FAILURES)


def segment_result(name):
    if name in SEGMENT_RESULTS:
        return SEGMENT_RESULTS[name]
    return FAILURES.index(name) << 2 | 3


def entry_name(name, length):
    need(-0x8000 <= length <= 0x7FFF, "name length outside 16 bits")
    need(len(name) <= NAME_SIZE, "name longer than sqlname")
    return struct.pack("<h", length) + bytes([len(name)]) + name


def encode(seed):
    out = bytearray()
    need(0 <= seed.sqltype <= 0xFFFF, "sqltype outside 16 bits")
    if seed.sqltype & ~NULLABLE in KNOWN:
        out.append(KNOWN.index(seed.sqltype & ~NULLABLE) << 1 | (seed.sqltype & NULLABLE))
    else:
        out.append(0xF0)
        out += struct.pack("<H", seed.sqltype)
    need(-0x8000 <= seed.scale <= 0x7FFF, "sqlscale outside 16 bits")
    if -0x80 < seed.scale < 0x80:
        out += struct.pack("<b", seed.scale)
    else:
        out.append(0x80)
        out += struct.pack("<h", seed.scale)
    need(0 <= seed.length <= 0x7FFF, "sqllen outside 0..32767")
    if seed.length < 0xF0:
        out.append(seed.length)
    else:
        out.append(0xF0)
        out += struct.pack("<H", seed.length)
    need(0 <= seed.offset_mode <= 0xFF and 0 <= seed.offset <= 0xFFFFFF, "offset fields")
    out.append(seed.offset_mode)
    out += struct.pack("<I", seed.offset)[:3]
    need(0 <= seed.fill <= 0xFF and 0 <= seed.path <= 7, "fill byte or statement path")
    out.append(seed.fill)
    out.append(seed.flags())
    out += entry_name(seed.name, seed.sqlname_length())
    if seed.indicator is not None:
        need(-0x8000 <= seed.indicator <= 0x7FFF, "indicator outside 16 bits")
        out += struct.pack("<h", seed.indicator)
    if seed.alias is not None:
        out += entry_name(seed.alias, seed.aliasname_length())
    out.append(0 if seed.blob_open is None else failing(seed.blob_open))
    out.append(0 if seed.blob_close is None else failing(seed.blob_close))
    need(len(seed.segments) <= 16, "more than 16 segments")
    out.append(len(seed.segments))
    for result, data in seed.segments:
        need(len(data) <= SEGMENT_SIZE, "segment longer than a segment read")
        out += bytes([segment_result(result), len(data)])
        out += data
    out += seed.slot
    return bytes(out)


def describe(seed):
    """The seed's fields as fbquery_fuzz_replay --describe prints the parsed input."""
    def signed16(value):
        return value - 0x10000 if value >= 0x8000 else value

    segments = ",".join(result + ":" + data.hex() for result, data in seed.segments)
    return " ".join([
        f"sqltype={signed16(seed.sqltype)}",
        f"sqlscale={seed.scale}",
        f"sqllen={seed.length}",
        f"offset_mode={seed.offset_mode}",
        f"offset={seed.offset}",
        f"fill={seed.fill:02x}",
        f"path={PATH_NAMES.get(seed.path % 8, 'normal')}",
        f"sqlname_length={seed.sqlname_length()}",
        f"name={seed.name.hex()}",
        f"indicator={seed.row_indicator()}",
        f"aliasname_length={seed.aliasname_length()}",
        f"alias={(seed.alias or b'').hex()}",
        f"open={seed.blob_open or OK}",
        f"close={seed.blob_close or OK}",
        f"segments={segments}",
        f"slot={seed.slot.hex()}",
    ])


def seeds():
    christmas = datetime.date(2010, 12, 25)
    stamp = struct.pack("<iI", isc_date(christmas), isc_time(14, 5, 9))
    return {
        "text": Column(SQL_TEXT, length=5, slot=b"ab   ", name=b"NAME"),
        "text_zero_byte": Column(SQL_TEXT | NULLABLE, length=4, slot=b"a\0bc", fill=0x41),
        "varchar": Column(SQL_VARYING | NULLABLE, length=10, slot=struct.pack("<H", 3) + b"abc"),
        "varchar_full_at_end": Column(SQL_VARYING, length=4, slot=struct.pack("<H", 4) + b"wxyz",
                                      offset_mode=FROM_END),
        "varchar_overlong_length": Column(SQL_VARYING, length=3,
                                          slot=struct.pack("<H", 0xFFFF) + b"abcdef"),
        "short_scaled": Column(SQL_SHORT | NULLABLE, scale=-2, length=2,
                               slot=struct.pack("<h", -123)),
        "long": Column(SQL_LONG, length=4, slot=struct.pack("<i", -125), offset=3),
        "int64_scaled": Column(SQL_INT64, scale=-2, length=8, slot=struct.pack("<q", 5 * 10**9)),
        "float": Column(SQL_FLOAT, length=4, slot=struct.pack("<f", 1.1)),
        "double": Column(SQL_DOUBLE | NULLABLE, length=8, slot=struct.pack("<d", 0.5), offset=1),
        "timestamp": Column(SQL_TIMESTAMP, length=8, slot=stamp),
        "date": Column(SQL_TYPE_DATE | NULLABLE, length=4, slot=stamp[:4]),
        "time": Column(SQL_TYPE_TIME, length=4, slot=stamp[4:]),
        "blob_segments": Column(SQL_BLOB, length=8, slot=b"\1\0\0\0\2\0\0\0",
                                segments=[(SEGMENT, b"a" * 80), (SEGMENT, b"b" * 80),
                                          (OK, b"c" * 40)]),
        "blob_read_fails": Column(SQL_BLOB | NULLABLE, length=8,
                                  segments=[(OK, b"x" * 30), ("isc_bad_segstr_id", b"")]),
        "blob_close_fails": Column(SQL_BLOB, length=8, blob_close="isc_bad_segstr_handle",
                                   segments=[(OK, b"y")]),
        "blob_open_fails": Column(SQL_BLOB, length=8, blob_open="isc_io_error"),
        "array": Column(SQL_ARRAY, length=8),
        "unknown_quad": Column(SQL_QUAD, length=8, slot=b"\xff" * 8),
        "start_fails": Column(SQL_LONG, length=4, path=START_FAILS),
        "prepare_fails": Column(SQL_SHORT, length=2, path=PREPARE_FAILS),
        "execute_fails": Column(SQL_TEXT, length=3, path=EXECUTE_FAILS, slot=b"abc"),
        "no_columns": Column(SQL_VARYING, length=3, path=NO_COLUMNS),
        "long_name": Column(SQL_LONG, length=4, name=b"N" * 32, name_length=40),
        # For the parameter binding (fuzz/parameter_checks.cpp): the offset mode's
        # second bit adds a text too long for SQL text, the offset's bits make
        # markers blobs, the fill byte sizes the descriptor and the marker count.
        "parameters_long_text": Column(SQL_VARYING, length=40, slot=b"text\0more",
                                       offset_mode=2),
        "parameters_all_blobs": Column(SQL_BLOB, length=8, offset=0xFFFFFF, slot=b"blob bytes"),
        "parameters_blob_write_fails": Column(SQL_BLOB, length=8, offset=0xFFFFFF,
                                              segments=[(OK, b""), ("isc_io_error", b"")]),
        "parameters_too_few_markers": Column(SQL_LONG, length=4, fill=0xA1),
        "parameters_descriptor_too_small": Column(SQL_TEXT, length=3, fill=0xA4, slot=b"abc"),
        "parameters_negative_markers": Column(SQL_DOUBLE, length=8, fill=0xF5),
        # ISO date and time text into markers of those types, which the client encodes.
        "parameters_iso_date": Column(SQL_TYPE_DATE, length=4, slot=b"2024-02-29"),
        "parameters_iso_time": Column(SQL_TYPE_TIME | NULLABLE, length=4, slot=b"23:59:59.99"),
        "parameters_iso_timestamp": Column(SQL_TIMESTAMP, length=8,
                                           slot=b"0001-01-01 00:00:00.0001"),
        "parameters_varchar_fits": Column(SQL_VARYING, length=12, slot=b"fits in 12"),
        # What the row really holds: indicators, aliases, exact text, booleans.
        "nullable_present": Column(SQL_LONG | NULLABLE, length=4, slot=struct.pack("<i", 42),
                                   indicator=0),
        "positive_indicator": Column(SQL_INT64 | NULLABLE, length=8, slot=struct.pack("<q", -1),
                                     indicator=1),
        "never_null_negative_indicator": Column(SQL_SHORT, length=2, slot=struct.pack("<h", 7),
                                                indicator=-32768),
        "null_array": Column(SQL_ARRAY | NULLABLE, length=8),
        "unknown_code_present": Column(999, length=8, slot=b"\1" * 8),
        "int64_scaled_extreme": Column(SQL_INT64, scale=-18, length=8,
                                       slot=struct.pack("<q", -2**63)),
        "short_scaled_fraction": Column(SQL_SHORT, scale=-4, length=2,
                                        slot=struct.pack("<h", -5)),
        "long_positive_scale": Column(SQL_LONG, scale=2, length=4, slot=struct.pack("<i", 7)),
        "float_nan": Column(SQL_FLOAT, length=4, slot=struct.pack("<I", 0xFFC00001)),
        "float_subnormal": Column(SQL_FLOAT, length=4, slot=struct.pack("<I", 1)),
        "double_shortest": Column(SQL_DOUBLE, length=8, slot=struct.pack("<d", 0.1)),
        "double_negative_infinity": Column(SQL_DOUBLE | NULLABLE, length=8, indicator=0,
                                           slot=struct.pack("<d", float("-inf"))),
        "double_negative_zero": Column(SQL_DOUBLE, length=8, slot=struct.pack("<d", -0.0)),
        "varchar_zero_bytes": Column(SQL_VARYING, length=6,
                                     slot=struct.pack("<H", 5) + b"a\0b\0c"),
        "blob_zero_bytes": Column(SQL_BLOB | NULLABLE, length=8, indicator=0,
                                  segments=[(SEGMENT, b"a\0b"), (OK, b"\0\0c")]),
        "date_first_day": Column(SQL_TYPE_DATE, length=4,
                                 slot=struct.pack("<i", isc_date(datetime.date(1, 1, 1)))),
        "date_last_day": Column(SQL_TYPE_DATE, length=4,
                                slot=struct.pack("<i", isc_date(datetime.date(9999, 12, 31)))),
        "time_last_tick": Column(SQL_TYPE_TIME, length=4,
                                 slot=struct.pack("<I", isc_time(23, 59, 59) + TICKS - 1)),
        "time_past_a_day": Column(SQL_TYPE_TIME, length=4, slot=b"\xff" * 4),
        "timestamp_beyond_9999": Column(SQL_TIMESTAMP, length=8,
                                        slot=struct.pack("<iI", 2**31 - 1, isc_time(1, 2, 3))),
        "boolean": Column(SQL_BOOLEAN, length=1, slot=b"\2", name=b"FLAG"),
        "boolean_false": Column(SQL_BOOLEAN | NULLABLE, length=1, slot=b"\0", indicator=0),
        "boolean_null": Column(SQL_BOOLEAN | NULLABLE, length=1, slot=b"\1"),
        "alias": Column(SQL_LONG, length=4, name=b"COUNT", alias=b"N"),
        "alias_overlong": Column(SQL_VARYING, length=2, name=b"V", alias=b"A" * 32, alias_length=40),
        "alias_negative_length": Column(SQL_TEXT, length=1, name=b"NAME", alias=b"X",
                                        alias_length=-1),
    }


def write(folder, clear):
    folder.mkdir(exist_ok=True)
    old = list(folder.iterdir())
    if old and not clear:
        sys.exit(f"make_corpus.py: {folder} is not empty")
    for path in old:
        path.unlink()
    for name, seed in seeds().items():
        (folder / name).write_bytes(encode(seed))


def main(arguments):
    if arguments == ["--describe"]:
        for name, seed in sorted(seeds().items()):
            print(f"{name}: {describe(seed)}")
    elif len(arguments) == 1 and not arguments[0].startswith("-"):
        write(pathlib.Path(arguments[0]), clear=False)
    elif not arguments:
        write(pathlib.Path(__file__).resolve().parent / "corpus", clear=True)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
