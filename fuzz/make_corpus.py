#!/usr/bin/env python3
"""Writes the seed corpus of fbquery_column_fuzzer into fuzz/corpus/.

One small input per column kind and per statement or blob path, in the layout
that column_fuzzer.cpp reads (little-endian; bytes past the end read as zero):

  type    1 byte t: (t >> 1) < 120 picks KNOWN[(t >> 1) % 12], bit 0 the
          nullable flag; otherwise 2 more bytes give any sqltype
  scale   1 byte s: s != 0x80 gives (int8)s; 0x80 takes 2 more bytes (int16)
  length  1 byte l: l < 0xF0 gives l; otherwise 2 more bytes, masked to 15 bits
  offset  1 byte mode, 3 bytes v: v % (room + 1) from the start of rowBuffer,
          or back from the last offset where the slot fits when mode is odd
  fill    1 byte every rowBuffer byte outside the slot starts as
  flags   1 byte: % 8 is the statement path: 0-3 normal, 4 transaction start
          fails, 5 prepare fails, 6 execute fails, 7 no output columns
  name    2 bytes sqlname_length, 1 byte n % 33, then n name bytes
  blob    1 byte open (0 ok), 1 byte close (0 ok), 1 byte segment count % 17,
          then per segment 1 byte result (r & 3: 0 ok, 1 isc_segment,
          2 isc_segstr_eof, 3 an error code picked by r >> 2, where 63 takes
          4 more bytes), 1 byte length % 81 and that many data bytes
  slot    the rest: the slot's bytes

Run it from anywhere: python3 fuzz/make_corpus.py
"""

import datetime
import pathlib
import struct

KNOWN = [452, 448, 500, 496, 580, 482, 480, 510, 570, 560, 520, 540]
OK, SEGMENT, EOF, ERROR = 0, 1, 2, 3

EPOCH = datetime.date(1858, 11, 17)  # day 0 of an ISC_DATE
TICKS = 10000                        # ISC_TIME units per second


def isc_date(day):
    return (day - EPOCH).days


def isc_time(hour, minute, second):
    return ((hour * 60 + minute) * 60 + second) * TICKS


def column(sqltype, scale=0, length=0, slot=b"", offset_mode=0, offset=0, fill=0xA5,
           path=0, name=b"", name_length=None, blob_open=0, blob_close=0, segments=()):
    out = bytearray()
    code = sqltype & ~1
    if code in KNOWN:
        out.append(KNOWN.index(code) << 1 | (sqltype & 1))
    else:
        out.append(0xF0)
        out += struct.pack("<H", sqltype & 0xFFFF)
    if -128 < scale < 128:
        out += struct.pack("<b", scale)
    else:
        out.append(0x80)
        out += struct.pack("<h", scale)
    if length < 0xF0:
        out.append(length)
    else:
        out.append(0xF0)
        out += struct.pack("<H", length)
    out.append(offset_mode)
    out += struct.pack("<I", offset)[:3]
    out.append(fill)
    out.append(path)
    out += struct.pack("<h", len(name) if name_length is None else name_length)
    out.append(len(name))
    out += name
    out += bytes([blob_open, blob_close, len(segments)])
    for result, data in segments:
        out += bytes([result, len(data)])
        out += data
    out += slot
    return bytes(out)


def seeds():
    christmas = datetime.date(2010, 12, 25)
    stamp = struct.pack("<iI", isc_date(christmas), isc_time(14, 5, 9))
    return {
        "text": column(452, length=5, slot=b"ab   ", name=b"NAME"),
        "text_zero_byte": column(453, length=4, slot=b"a\0bc", fill=0x41),
        "varchar": column(449, length=10, slot=struct.pack("<H", 3) + b"abc"),
        "varchar_full_at_end": column(448, length=4, slot=struct.pack("<H", 4) + b"wxyz",
                                      offset_mode=1),
        "varchar_overlong_length": column(448, length=3, slot=struct.pack("<H", 0xFFFF) + b"abcdef"),
        "short_scaled": column(501, scale=-2, length=2, slot=struct.pack("<h", -123)),
        "long": column(496, length=4, slot=struct.pack("<i", -125), offset=3),
        "int64_scaled": column(580, scale=-2, length=8, slot=struct.pack("<q", 5 * 10**9)),
        "float": column(482, length=4, slot=struct.pack("<f", 1.1)),
        "double": column(481, length=8, slot=struct.pack("<d", 0.5), offset=1),
        "timestamp": column(510, length=8, slot=stamp),
        "date": column(571, length=4, slot=stamp[:4]),
        "time": column(560, length=4, slot=stamp[4:]),
        "blob_segments": column(520, length=8, slot=b"\1\0\0\0\2\0\0\0",
                                segments=[(SEGMENT, b"a" * 80), (SEGMENT, b"b" * 80), (OK, b"c" * 40)]),
        "blob_read_fails": column(521, length=8, segments=[(OK, b"x" * 30), (ERROR, b"")]),
        "blob_close_fails": column(520, length=8, blob_close=1, segments=[(OK, b"y")]),
        "blob_open_fails": column(520, length=8, blob_open=2),
        "array": column(540, length=8),
        "unknown_quad": column(550, length=8, slot=b"\xff" * 8),
        "start_fails": column(496, length=4, path=4),
        "prepare_fails": column(500, length=2, path=5),
        "execute_fails": column(452, length=3, path=6, slot=b"abc"),
        "no_columns": column(448, length=3, path=7),
        "long_name": column(496, length=4, name=b"N" * 32, name_length=40),
    }


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    corpus.mkdir(exist_ok=True)
    for old in corpus.iterdir():
        old.unlink()
    for name, data in seeds().items():
        (corpus / name).write_bytes(data)


if __name__ == "__main__":
    main()
