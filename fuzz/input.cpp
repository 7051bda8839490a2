// The parser of the fuzz input, and its one-line description.
#include "input.h"

#include <algorithm>
#include <cstring>

namespace fuzz {
namespace {

/// The type codes a type byte below 240 picks from; make_corpus.py's KNOWN.
constexpr short knownCodes[]
    = {SQL_TEXT,      SQL_VARYING,   SQL_SHORT,     SQL_LONG, SQL_INT64, SQL_FLOAT,  SQL_DOUBLE,
       SQL_TIMESTAMP, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_BLOB, SQL_ARRAY, SQL_BOOLEAN};
// Taken from the table itself, so a code added to it changes what every type byte below 240 picks,
// and existing inputs would then parse to other columns.
constexpr unsigned knownCodeCount = sizeof knownCodes / sizeof knownCodes[0];

/// Bits of the flags byte above the statement path.
constexpr std::uint8_t indicatorFollows = 8;
// The two flags lie above the three bits that statementPath takes with % 8, so a flags byte of 29
// (16 + 8 + 5) means prepare fails, with both an indicator and an alias in the input.
constexpr std::uint8_t aliasFollows = 16;

struct NamedStatus {
    ISC_STATUS code;
    const char* name;
};

/// The codes a failing blob call picks from; make_corpus.py's FAILURES.
constexpr NamedStatus failureCodes[] = {{isc_bad_segstr_id, "isc_bad_segstr_id"},
                                        {isc_bad_segstr_handle, "isc_bad_segstr_handle"},
                                        {isc_io_error, "isc_io_error"},
                                        {isc_network_error, "isc_network_error"},
                                        {isc_virmemexh, "isc_virmemexh"}};
constexpr std::size_t failureCodeCount = sizeof failureCodes / sizeof failureCodes[0];

/// Reads the input front to back; past its end every byte is zero.
class Reader {
public:
    // Keeps only the pointer, so the caller's buffer has to outlive the Reader.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The position stops at the size, so reading past the end is harmless however often it
    // happens, and a truncated input still parses to a full Input.
    std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    std::uint16_t word()
    {
        // Two statements fix the order of the reads; inside one expression the compiler could take
        // the high byte first.
        const unsigned low = byte();
        const unsigned high = byte();
        return static_cast<std::uint16_t>(low | (high << 8));
    }

    // Puts the first byte lowest: 01 02 00 gives 0x000201. The count must not exceed 4, since a
    // larger one would shift past the 32 bits of the value.
    std::uint32_t bytes(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return value;
    }

    // The result has exactly `count` characters even past the input's end, where they are zero
    // bytes; callers rely on its size as the length they asked for.
    std::string text(std::size_t count)
    {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(static_cast<char>(byte()));
        }
        return out;
    }

    std::vector<char> rest()
    {
        std::vector<char> out(data_ + position_, data_ + size_);
        position_ = size_;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Any selector is in range through the modulo: 7 gives entry 2, isc_io_error. Zero gives entry 0,
// so callers that use 0 for success have to test for it first.
ISC_STATUS failureCode(std::uint8_t selector)
{
    return failureCodes[selector % failureCodeCount].code;
}

StatementPath statementPath(std::uint8_t flags)
{
    switch (flags % 8) {
    case 4: return StatementPath::StartFails;
    case 5: return StatementPath::PrepareFails;
    case 6: return StatementPath::ExecuteFails;
    case 7: return StatementPath::NoColumns;
    default: return StatementPath::Normal;
    }
}

// The length field and the number of bytes given are independent, so the field may be negative or
// far beyond the name. The modulo by 33 allows 0 to 32 bytes, which just fills `bytes` and leaves
// no room for a terminator.
EntryName entryName(Reader& in)
{
    EntryName name;
    name.length = static_cast<short>(in.word());
    const std::string bytes = in.text(in.byte() % 33u);
    std::memcpy(name.bytes, bytes.data(), bytes.size());
    name.given = bytes.size();
    return name;
}

Segment segment(Reader& in)
{
    Segment segment;
    const std::uint8_t result = in.byte();
    switch (result & 3) {
    case 0: segment.result = 0; break;
    case 1: segment.result = isc_segment; break;
    case 2: segment.result = isc_segstr_eof; break;
    default:
        // Only a result byte of 0xFF reaches the four-byte form. The step through int32_t extends
        // the sign, so FF FF FF FF becomes -1 where ISC_STATUS is wider. The bytes are consumed
        // before the segment's length, which shifts everything after them.
        segment.result = (result >> 2) == 63
                             ? static_cast<ISC_STATUS>(static_cast<std::int32_t>(in.bytes(4)))
                             : failureCode(static_cast<std::uint8_t>(result >> 2));
        break;
    }
    segment.bytes = in.text(in.byte() % (blobSegmentSize + 1u));
    return segment;
}

// --- describe ---------------------------------------------------------------

const char* pathName(StatementPath path)
{
    switch (path) {
    case StatementPath::Normal: return "normal";
    case StatementPath::StartFails: return "start_fails";
    case StatementPath::PrepareFails: return "prepare_fails";
    case StatementPath::ExecuteFails: return "execute_fails";
    case StatementPath::NoColumns: return "no_columns";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // that warns about switches can point at a missing path.
    return "?";
}

std::string statusName(ISC_STATUS code)
{
    if (code == 0) {
        return "ok";
    }
    if (code == isc_segment) {
        return "isc_segment";
    }
    if (code == isc_segstr_eof) {
        return "isc_segstr_eof";
    }
    // A code given as four raw bytes is named too when it equals a listed one; the rest print as
    // decimal numbers.
    for (const NamedStatus& failure : failureCodes) {
        if (failure.code == code) {
            return failure.name;
        }
    }
    return std::to_string(code);
}

std::string hex(const char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        // Through unsigned char, a byte such as 0xE9 indexes digits 14 and 9; a signed char would
        // give a negative index.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

}  // namespace

// The order of the reads is the input format: moving, adding or dropping one changes the meaning
// of every byte behind it. No input is rejected; an empty one gives the fields that zero bytes
// stand for.
Input parse(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    Input input;
    const std::uint8_t type = in.byte();
    if ((type >> 1) < 120) {
        // Type byte 27 shows both parts: 27 >> 1 is 13, which wraps to entry 0, SQL_TEXT, and bit
        // 0 makes it nullable.
        input.sqltype = static_cast<short>(knownCodes[(type >> 1) % knownCodeCount] | (type & 1));
    } else {
        input.sqltype = static_cast<short>(in.word());
    }
    const std::uint8_t scale = in.byte();
    // A scale byte of 0xFE gives -2. As 0x80 is the escape, a scale of -128 has to be written with
    // the two-byte form.
    input.sqlscale = scale != 0x80 ? static_cast<short>(static_cast<std::int8_t>(scale))
                                   : static_cast<short>(in.word());
    const std::uint8_t length = in.byte();
    input.sqllen
        = length < 0xF0 ? static_cast<short>(length) : static_cast<short>(in.word() & 0x7FFF);
    input.offsetMode = in.byte();
    input.offsetValue = in.bytes(3);
    input.fill = static_cast<char>(in.byte());
    const std::uint8_t flags = in.byte();
    input.path = statementPath(flags);
    input.name = entryName(in);
    // Needs the final sqltype, and looks at bit 0 even of an arbitrary type code from the two-byte
    // form.
    const ISC_SHORT nullIndicator = (input.sqltype & 1) != 0 ? -1 : 0;
    input.indicator
        = (flags & indicatorFollows) != 0 ? static_cast<ISC_SHORT>(in.word()) : nullIndicator;
    if ((flags & aliasFollows) != 0) {
        input.alias = entryName(in);
    }

    const std::uint8_t open = in.byte();
    // Zero is tested here because failureCode would turn it into a failure; a selector of 5
    // therefore reaches the first code.
    input.openResult = open == 0 ? 0 : failureCode(open);
    const std::uint8_t close = in.byte();
    input.closeResult = close == 0 ? 0 : failureCode(close);
    const int segmentCount = in.byte() % 17;
    for (int i = 0; i < segmentCount; ++i) {
        input.segments.push_back(segment(in));
    }
    // Takes what is left, so it has to stay the last read.
    input.slot = in.rest();
    return input;
}

void fillSlot(char* slot, std::size_t size, const Input& input)
{
    const std::size_t given = std::min(size, input.slot.size());
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (given > 0) {
        std::memcpy(slot, input.slot.data(), given);
    }
    std::fill(slot + given, slot + size, '\0');
}

std::string describe(const Input& input)
{
    std::string out = "sqltype=" + std::to_string(input.sqltype);
    out += " sqlscale=" + std::to_string(input.sqlscale);
    out += " sqllen=" + std::to_string(input.sqllen);
    out += " offset_mode=" + std::to_string(input.offsetMode);
    out += " offset=" + std::to_string(input.offsetValue);
    const char fill = input.fill;
    out += " fill=" + hex(&fill, 1);
    out += std::string(" path=") + pathName(input.path);
    out += " sqlname_length=" + std::to_string(input.name.length);
    out += " name=" + hex(input.name.bytes, input.name.given);
    out += " indicator=" + std::to_string(input.indicator);
    out += " aliasname_length=" + std::to_string(input.alias.length);
    out += " alias=" + hex(input.alias.bytes, input.alias.given);
    out += " open=" + statusName(input.openResult);
    out += " close=" + statusName(input.closeResult);
    out += " segments=";
    for (std::size_t i = 0; i < input.segments.size(); ++i) {
        const Segment& segment = input.segments[i];
        out += (i > 0 ? "," : "") + statusName(segment.result) + ":"
               + hex(segment.bytes.data(), segment.bytes.size());
    }
    out += " slot=" + hex(input.slot.data(), input.slot.size());
    return out;
}

}  // namespace fuzz
