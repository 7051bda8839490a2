/**
 * @file input.h
 * @brief The fuzz input: one result column's descriptor, where its slot lies,
 *        how the statement and blob calls answer, and the slot's bytes.
 *
 * Layout (little-endian; bytes past the end read as zero). make_corpus.py
 * writes the seeds in it, and its --describe lines match describe()'s:
 *   type    1 byte t: (t >> 1) < 120 picks a known code by (t >> 1) % 13, with
 *           bit 0 as the nullable flag; otherwise 2 more bytes give any sqltype
 *   scale   1 byte s: s != 0x80 gives (int8_t)s; 0x80 takes 2 more bytes
 *   length  1 byte l: l < 0xF0 gives l; otherwise 2 more bytes, masked to 0..32767
 *   offset  1 byte mode, 3 bytes v: v % (room + 1) from the start of rowBuffer,
 *           or back from the last offset where the slot fits when mode is odd
 *   fill    1 byte every rowBuffer byte outside the slot starts as
 *   flags   1 byte: % 8 is the statement path: 0-3 normal, 4 transaction start
 *           fails, 5 prepare fails, 6 execute fails, 7 no output columns;
 *           bit 3: an indicator follows the name; bit 4: an alias follows it
 *   name    2 bytes sqlname_length (any value), 1 byte n % 33, n name bytes
 *   indicator  (flags bit 3) 2 bytes, the indicator the row holds; without
 *           it -1 for a nullable column, else 0
 *   alias   (flags bit 4) 2 bytes aliasname_length, 1 byte n % 33, n alias bytes
 *   blob    1 byte open (0 ok, else fails), 1 byte close (0 ok, else fails),
 *           1 byte segment count % 17, then per segment 1 byte result
 *           (r & 3: 0 ok, 1 isc_segment, 2 isc_segstr_eof, 3 an error code,
 *           picked by r >> 2, 63 meaning 4 more bytes of any code), 1 byte
 *           length % 81 and that many data bytes; past the script reads
 *           report isc_segstr_eof
 *   slot    the rest: the slot's bytes, zero-padded or cut to the slot size
 * A failing open or close, and an error code picked by r >> 2, take the code
 * failureCodes[selector % 5]: isc_bad_segstr_id, isc_bad_segstr_handle,
 * isc_io_error, isc_network_error, isc_virmemexh.
 * The parameter binding (parameter_checks.h) reads the same fields: the slot
 * bytes make the values, the column's fields the markers (sqlname_length as
 * their subtype), offset bits make markers blobs, offset mode bit 1 adds a
 * long text, fill sizes the descriptor and the marker count, a failing open
 * fails the blob creation, the segment results answer the segment writes.
 * The known codes are the twelve kinds of support/column_kinds.h, then
 * SQL_BOOLEAN. It and the indicator and alias bits came later: an input that
 * picks a known code below 12 and leaves bits 3 and 4 clear reads as before.
 */
#pragma once

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

/// Bytes per blob segment read: docs/reading.md documents 80-byte segments.
inline constexpr unsigned short blobSegmentSize = 80;
/// The reads of text(): the most one segment holds.
inline constexpr unsigned short largestBlobRead = 65535;
/// text()'s first read of a blob of unknown length: what the remote client
/// serves from the buffer a blob handle starts with.
inline constexpr unsigned short firstUnknownBlobRead = 16382;

/// How the statement calls answer.
enum class StatementPath { Normal, StartFails, PrepareFails, ExecuteFails, NoColumns };

/// One answer of the segment read: its status code and the bytes it delivers.
struct Segment {
    ISC_STATUS result = 0;
    std::string bytes;
};

/// A name of the descriptor entry: its length field and the bytes given.
struct EntryName {
    short length = 0;  ///< sqlname_length or aliasname_length, any value
    char bytes[32] = {};
    std::size_t given = 0;  ///< of bytes, as the input gave them
};

struct Input {
    short sqltype = 0;
    short sqlscale = 0;
    short sqllen = 0;
    std::uint8_t offsetMode = 0;
    std::uint32_t offsetValue = 0;
    char fill = 0;
    StatementPath path = StatementPath::Normal;
    EntryName name;
    ISC_SHORT indicator = 0;  ///< what the row's indicator holds
    EntryName alias;
    ISC_STATUS openResult = 0;
    ISC_STATUS closeResult = 0;
    std::vector<Segment> segments;
    std::vector<char> slot;  ///< input bytes for the slot, not yet sized
};

Input parse(const std::uint8_t* data, std::size_t size);

/// The input's slot bytes at `slot`, zero-padded or cut to `size`.
void fillSlot(char* slot, std::size_t size, const Input& input);

/// Every field of `input` on one line, as `make_corpus.py --describe` writes a seed.
std::string describe(const Input& input);

}  // namespace fuzz
