// The binding of Parameter values to a fabricated input descriptor.
#include "parameter_checks.h"

#include "check.h"

#include "slot.h"
#include "statement/parameter_binding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace fbquery;

namespace fuzz {
namespace {

using detail::ParameterAccess;
using detail::ParameterSlot;
using Kind = ParameterAccess::Kind;
using support::readSlot;

/// The first bytes of the slot as a T, zero-padded.
template <typename T>
T slotValue(const Input& input)
{
    unsigned char bytes[sizeof(T)] = {};
    // An empty vector may hand out a null pointer, which memcpy must not be given even for a count
    // of zero.
    if (!input.slot.empty()) {
        std::memcpy(bytes, input.slot.data(), std::min(sizeof bytes, input.slot.size()));
    }
    T value;
    // Copied rather than read through a cast pointer, because the byte array need not be aligned
    // for T.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

/// What the Parameters are made of, kept alive while they are bound.
struct Values {
    std::string bytes;    ///< every slot byte
    std::string cText;    ///< the slot bytes up to the first zero byte
    std::string longest;  ///< longer than SQL text can carry
};

/// One Parameter of each kind and of each constructor, and, when the offset
/// mode's second bit is set, a text too long for SQL text.
std::vector<Parameter> parametersOf(const Input& input, Values& values)
{
    // The strings are filled before the list is built from them, and must not change afterwards:
    // the list is given a pointer and a view into them.
    values.bytes.assign(input.slot.begin(), input.slot.end());
    // Without a zero byte, find returns npos and substr takes the whole string.
    values.cText = values.bytes.substr(0, values.bytes.find('\0'));
    // The position in this list decides which marker a value meets, since value i is bound to
    // marker i. These twelve and the four added below make 16 values, or 17 with the long text.
    std::vector<Parameter> parameters{nullptr,
                                      (slotValue<unsigned char>(input) & 1) != 0,
                                      slotValue<short>(input),
                                      slotValue<int>(input),
                                      slotValue<long>(input),
                                      slotValue<long long>(input),
                                      slotValue<float>(input),
                                      slotValue<double>(input),
                                      values.cText.c_str(),
                                      values.bytes,
                                      std::string_view(values.bytes),
                                      static_cast<const char*>(nullptr)};
    // Fields in their ranges, so that each value is one Firebird holds.
    const auto field = [&](std::size_t at, int count) {
        // Yields 0 to count - 1, and 0 for a byte past the end of the slot.
        return at < input.slot.size() ? static_cast<unsigned char>(input.slot[at]) % count : 0;
    };
    // The year lies in 1 to 9999: a short of 65535 leaves 5541 and gives 5542. Days stop at 28, so
    // that every month has them.
    const Date date{1 + slotValue<unsigned short>(input) % 9999, 1 + field(2, 12),
                    1 + field(3, 28)};
    // The last member counts ten-thousandths of a second, the unit of ISC_TIME, so it stays below
    // 10000.
    const Time time{field(4, 24), field(5, 60), field(6, 60),
                    static_cast<int>(slotValue<unsigned>(input) % 10000)};
    parameters.emplace_back(date);
    parameters.emplace_back(time);
    parameters.emplace_back(Timestamp{date, time});
    parameters.emplace_back(Decimal{slotValue<long long>(input), field(7, 19)});
    if ((input.offsetMode & 2) != 0) {
        values.longest = values.bytes;
        // resize keeps the slot's bytes in front and pads with 'L'. Even an empty slot gives a
        // text one byte over the limit.
        values.longest.resize(detail::longestSentText + 1 + values.bytes.size(), 'L');
        parameters.emplace_back(values.longest);
    }
    return parameters;
}

/// An input descriptor of exactly `entries` entries on the heap, so that the
/// sanitizer reports any access past them.
struct Descriptor {
    // The trailing parentheses zero the storage, so entries not filled in later hold defined bytes
    // that can be compared before and after a bind. sqln is the capacity; the marker count, sqld,
    // is left to the caller.
    explicit Descriptor(short entries)
        : bytes(new unsigned char[XSQLDA_LENGTH(entries)]()),
          sqlda(reinterpret_cast<XSQLDA*>(bytes.get())), size(XSQLDA_LENGTH(entries))
    {
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = entries;
    }
    // Declared before sqlda because members are initialized in this order and sqlda is taken from
    // the allocated storage.
    std::unique_ptr<unsigned char[]> bytes;
    XSQLDA* sqlda;
    std::size_t size;
};

// The lowest bit of sqltype is the nullable flag, so it is masked off before a type is compared.
bool isBlobMarker(const XSQLVAR& entry) { return (entry.sqltype & ~1) == SQL_BLOB; }

bool isCharacterMarker(const detail::Marker& marker)
{
    return (marker.type & ~1) == SQL_TEXT || (marker.type & ~1) == SQL_VARYING;
}

/// Text for a BLOB marker goes as a blob.
bool goesAsBlob(const detail::Marker& marker, const Parameter& parameter)
{
    return ParameterAccess::kind(parameter) == Kind::Text && (marker.type & ~1) == SQL_BLOB;
}

/// The first text too long for SQL text bound to a marker that is not a BLOB:
/// nothing can carry it there. Null when there is none.
const Parameter* oversizedText(const XSQLDA& sqlda, const ParameterSlot* slots,
                               const std::vector<Parameter>& parameters)
{
    // Indexes the parameters by marker, so it needs as many parameters as markers. The caller
    // makes sure of that by calling it only when refusal has found nothing wrong.
    for (int i = 0; i < sqlda.sqld; ++i) {
        const Parameter& parameter = parameters[static_cast<std::size_t>(i)];
        if (ParameterAccess::kind(parameter) == Kind::Text
            && ParameterAccess::text(parameter).size() > detail::longestSentText
            && (slots[i].marker.type & ~1) != SQL_BLOB) {
            return &parameter;
        }
    }
    return nullptr;
}

/// The server's report for a value too long for its column: a malformed
/// string, or a truncation whose text is longer than its marker and no longer
/// than its bytes.
void checkOversizedReport(const ISC_STATUS* vector, const Parameter& parameter)
{
    const ISC_STATUS prefix[]
        = {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -303, isc_arg_gds};
    // Compares seven words, the length of prefix. The vector must hold at least that many.
    check(std::equal(std::begin(prefix), std::end(prefix), vector),
          "an oversized text's report does not start as the server's");
    // Points at the code that follows the last isc_arg_gds of the prefix, which is the first word
    // that differs between the two reports.
    const ISC_STATUS* const rest = vector + std::size(prefix);
    if (rest[0] == isc_malformed_string) {
        check(rest[1] == isc_arg_end, "the malformed string's report goes on");
        return;
    }
    const ISC_STATUS truncation[] = {isc_arith_except, isc_arg_gds,      isc_string_truncation,
                                     isc_arg_gds,      isc_trunc_limits, isc_arg_number};
    check(std::equal(std::begin(truncation), std::end(truncation), rest),
          "an oversized text's report is not a truncation");
    // The six words of truncation take up rest[0] to rest[5], ending in an isc_arg_number tag. The
    // permitted length therefore stands at 6, a second tag at 7, the actual length at 8 and the
    // end mark at 9.
    const ISC_STATUS expected = rest[6];
    const ISC_STATUS actual = rest[8];
    check(rest[7] == isc_arg_number && rest[9] == isc_arg_end, "the truncation's lengths");
    // The actual length may be less than the size in bytes, because a text holds no more
    // characters than bytes.
    check(expected < actual
              && static_cast<std::size_t>(actual) <= ParameterAccess::text(parameter).size(),
          "the truncation's lengths do not say the text is too long");
}

/// Reads every byte the entry claims, so that the sanitizer sees any that lie
/// outside its storage: sqllen, and a VARYING's length word before them.
void touchData(const XSQLVAR& entry)
{
    // Holds for a NULL value too: its entry has length 0 but must still point somewhere.
    check(entry.sqldata != nullptr, "a bound entry without data");
    // Must come before the cast below, which would turn a negative length into a huge size.
    check(entry.sqllen >= 0, "a bound entry of negative length");
    const std::size_t size
        = static_cast<std::size_t>(entry.sqllen) + ((entry.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    // The extra byte keeps the vector from being empty, so copy.data() is a valid target even when
    // there is nothing to copy.
    std::vector<char> copy(size + 1);
    std::memcpy(copy.data(), entry.sqldata, size);
}

/// The ISO text of a date, time or timestamp the client encoded, as the
/// client's own decoders give it back: what the text must be, up to the
/// digits of a second it left out.
std::string isoText(const XSQLVAR& entry, std::string_view text)
{
    std::tm fields{};
    char out[32] = {};
    // Both lambdas print from fields, so a decoder must have filled it before either is called.
    // The offset lets the time go behind the date in the same buffer.
    const auto date = [&](int at) {
        std::snprintf(out + at, sizeof out - static_cast<std::size_t>(at), "%04d-%02d-%02d",
                      fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    };
    // std::tm has no fraction of a second, so the raw value is passed along and its remainder
    // supplies the four digits: 37234500 prints as 01:02:03.4500.
    const auto time = [&](int at, ISC_TIME value) {
        std::snprintf(out + at, sizeof out - static_cast<std::size_t>(at), "%02d:%02d:%02d.%04u",
                      fields.tm_hour, fields.tm_min, fields.tm_sec,
                      static_cast<unsigned>(value % ISC_TIME_SECONDS_PRECISION));
    };
    switch (entry.sqltype & ~1) {
    case SQL_TYPE_DATE: {
        ISC_DATE value = 0;
        std::memcpy(&value, entry.sqldata, sizeof value);
        isc_decode_sql_date(&value, &fields);
        date(0);
        return out;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME value = 0;
        std::memcpy(&value, entry.sqldata, sizeof value);
        isc_decode_sql_time(&value, &fields);
        time(0, value);
        break;
    }
    default: {
        ISC_TIMESTAMP value{};
        std::memcpy(&value, entry.sqldata, sizeof value);
        isc_decode_timestamp(&value, &fields);
        date(0);
        // Replaces the terminator that the ten-character date left at this place, joining the date
        // and the time into one string.
        out[10] = ' ';
        time(11, value.timestamp_time);
        // Ten characters are a date without a time. The client's value must then be midnight
        // exactly, and the date alone is returned for the comparison.
        if (text.size() == 10) {
            check(std::strcmp(out + 10, " 00:00:00.0000") == 0, "a date alone is not midnight");
            return std::string(out, 10);
        }
        break;
    }
    }
    // The text gave from none to four digits of a second; those it left out are 0.
    const std::string decoded = out;
    const std::size_t dot = text.find('.');
    // A text without a point keeps everything but the point and four digits: "12:30:15" keeps 8 of
    // 13 characters. "12:30:15.25" keeps 11, and the two digits left over must be 0.
    const std::size_t kept = dot == std::string::npos ? decoded.size() - 5 : text.size();
    // The search starts no earlier than the first digit of the fraction. Without the maximum, a
    // text without a fraction would have it start at the point, which is not a '0'.
    check(decoded.find_first_not_of('0', std::max(kept, decoded.size() - 4)) == std::string::npos,
          "ISO text encoded with digits of a second it did not give");
    return decoded.substr(0, kept);
}

// Checks one bound entry against its marker, its slot and its value. What holds for every entry
// comes first, then the rules of the value's kind. Text leaves the first switch and is judged
// below by the form it was sent in. `varying` is the storage that VARYING texts were copied into.
void checkEntry(const XSQLVAR& entry, const ParameterSlot& slot, const Parameter& parameter,
                const std::string& varying)
{
    touchData(entry);
    // The entry points into the slot rather than holding a copy, so the slots must outlive every
    // use of the descriptor.
    check(entry.sqlind == &slot.indicator, "entry's indicator is not its slot's");
    // The types compared below all carry this bit, hence the + 1 on each code.
    check((entry.sqltype & 1) == 1, "a bound entry is not nullable");
    const bool integerMarker = (slot.marker.type & ~1) == SQL_SHORT
                               || (slot.marker.type & ~1) == SQL_LONG
                               || (slot.marker.type & ~1) == SQL_INT64;
    const bool decimal = ParameterAccess::kind(parameter) == Kind::Decimal;
    // sqlscale is a power of ten while a Decimal's scale counts digits behind the point, so the
    // signs are opposite: two decimal places are sqlscale -2.
    check(entry.sqlscale == 0 || (integerMarker && entry.sqlscale == slot.marker.scale)
              || (decimal && entry.sqlscale == -ParameterAccess::scaleOrTime(parameter)),
          "a bound entry has a scale neither its marker's nor its Decimal's");
    check(slot.indicator == (ParameterAccess::kind(parameter) == Kind::Null ? -1 : 0),
          "indicator does not say whether the value is NULL");
    const auto* const data = reinterpret_cast<const unsigned char*>(slot.value);
    const bool inSlot = entry.sqldata == reinterpret_cast<const char*>(slot.value);
    switch (ParameterAccess::kind(parameter)) {
    case Kind::Null:
        // A NULL goes as an empty nullable text whatever type its marker has; the indicator
        // carries the meaning.
        check(entry.sqltype == SQL_TEXT + 1 && entry.sqllen == 0, "NULL entry's kind");
        return;
    case Kind::Boolean:
        check(entry.sqltype == SQL_BOOLEAN + 1 && entry.sqllen == 1 && inSlot, "boolean entry");
        check(data[0] == (ParameterAccess::integer(parameter) != 0 ? FB_TRUE : FB_FALSE),
              "boolean entry's value");
        return;
    case Kind::Integer:
    case Kind::Decimal: {
        check(inSlot, "integer entry");
        // In the marker's own type and scale, exactly; else as a 64-bit integer.
        long long value = 0;
        // Switches on the type the entry was bound with, not the marker's, because a value may go
        // as BIGINT for a marker of another type.
        switch (entry.sqltype) {
        case SQL_SHORT + 1:
            check(entry.sqllen == 2, "SMALLINT entry's length");
            value = readSlot<ISC_SHORT>(data);
            break;
        case SQL_LONG + 1:
            check(entry.sqllen == 4, "INTEGER entry's length");
            value = readSlot<ISC_LONG>(data);
            break;
        case SQL_INT64 + 1:
            check(entry.sqllen == 8, "BIGINT entry's length");
            value = readSlot<ISC_INT64>(data);
            break;
        default: fail("integer entry's kind");
        }
        // The marker may have been described without the nullable flag, so the flag is added
        // before comparing. A narrower integer is accepted only when it is the marker's own type.
        check(entry.sqltype == SQL_INT64 + 1 || entry.sqltype == (slot.marker.type | 1),
              "integer entry neither BIGINT nor its marker's type");
        // units × 10^-scale = value × 10^sqlscale.
        long long expected = ParameterAccess::integer(parameter);
        const int scale = decimal ? ParameterAccess::scaleOrTime(parameter) : 0;
        // Adds the digits the entry has beyond the value: 12345 at scale 2 in an entry of sqlscale
        // -4 is multiplied by 10 twice and becomes 1234500. A product that overflows could not
        // have been bound exactly, so it fails. At most one of these two loops does any work.
        for (int place = scale; place < -entry.sqlscale; ++place) {
            check(!__builtin_mul_overflow(expected, 10, &expected), "integer scaled past 64 bits");
        }
        // Takes digits away when the entry has fewer: 12340 at scale 2 in an entry of sqlscale -1
        // becomes 1234. A last digit other than 0 would mean that the value was changed silently.
        for (int place = scale; place > -entry.sqlscale; --place) {
            check(expected % 10 == 0, "a Decimal bound with digits its entry drops");
            expected /= 10;
        }
        check(value == expected, "integer entry's value");
        return;
    }
    case Kind::Date:
        check(entry.sqltype == SQL_TYPE_DATE + 1 && entry.sqllen == 4 && inSlot
                  && readSlot<ISC_DATE>(data) == ParameterAccess::integer(parameter),
              "Date entry");
        return;
    case Kind::Time:
        check(entry.sqltype == SQL_TYPE_TIME + 1 && entry.sqllen == 4 && inSlot
                  && readSlot<ISC_TIME>(data) == ParameterAccess::integer(parameter),
              "Time entry");
        return;
    case Kind::Timestamp: {
        const auto stamp = readSlot<ISC_TIMESTAMP>(data);
        // A Timestamp keeps its encoded date where other kinds keep their integer, and its time
        // where a Decimal keeps its scale.
        check(entry.sqltype == SQL_TIMESTAMP + 1 && entry.sqllen == 8 && inSlot
                  && stamp.timestamp_date == ParameterAccess::integer(parameter)
                  && stamp.timestamp_time
                         == static_cast<ISC_TIME>(ParameterAccess::scaleOrTime(parameter)),
              "Timestamp entry");
        return;
    }
    case Kind::Float: {
        check(entry.sqltype == SQL_FLOAT + 1 && entry.sqllen == 4 && inSlot, "float entry");
        float value = 0;
        std::memcpy(&value, data, sizeof value);
        check(sameBits(value, static_cast<float>(ParameterAccess::real(parameter))),
              "float entry's value");
        return;
    }
    case Kind::Double: {
        check(entry.sqltype == SQL_DOUBLE + 1 && entry.sqllen == 8 && inSlot, "double entry");
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        check(sameBits(value, ParameterAccess::real(parameter)), "double entry's value");
        return;
    }
    case Kind::Source:
        // Never made by the fuzz input; a blob the client writes, as text for a BLOB is.
        check(entry.sqltype == SQL_BLOB + 1 && entry.sqllen == 8 && inSlot, "source entry");
        return;
    case Kind::Text: break;
    }
    const std::string_view text = ParameterAccess::text(parameter);
    // Only the entry's form can be checked here. The blob's id reaches the slot when the blobs are
    // written, and checkBlobsWritten compares it then, along with the contents.
    if (goesAsBlob(slot.marker, parameter)) {
        check(entry.sqltype == SQL_BLOB + 1 && entry.sqllen == 8 && inSlot, "blob entry");
        return;
    }
    const int marker = slot.marker.type & ~1;
    // A text can be sent encoded in a date or time marker's type, as VARYING, or as plain text.
    // The entry's type tells which way was chosen, and each has its own conditions.
    switch (entry.sqltype) {
    case SQL_TYPE_DATE + 1:
    case SQL_TYPE_TIME + 1:
    case SQL_TIMESTAMP + 1:
        check(entry.sqltype == marker + 1 && inSlot, "ISO text not in the marker's own type");
        // Decoding the value must give back the parameter's text character for character, so text
        // in any other spelling must not have been encoded.
        check(isoText(entry, text) == text, "ISO text encoded to another value");
        return;
    case SQL_VARYING + 1: {
        check(marker == SQL_VARYING && slot.marker.length > 0
                  && text.size() <= static_cast<std::size_t>(slot.marker.length),
              "VARYING text for a marker it does not fit");
        // The entry keeps its marker's length and the length word holds the text's: "abc" for a
        // marker of length 10 has sqllen 10 and a length word of 3.
        check(entry.sqllen == slot.marker.length, "VARYING entry not of its marker's length");
        // The whole range that the entry claims, length word included, must lie in the shared
        // string, not just the bytes the text uses. The pointer comparison also fails if that
        // string was reallocated after the entry was set.
        check(entry.sqldata == varying.data() + slot.textOffset
                  && slot.textOffset + 2 + static_cast<std::size_t>(entry.sqllen) <= varying.size(),
              "VARYING text outside its storage");
        unsigned short length = 0;
        std::memcpy(&length, entry.sqldata, sizeof length);
        check(length == text.size() && sameBytes(entry.sqldata + 2, text.data(), text.size()),
              "VARYING text is not the parameter's bytes");
        check(entry.sqlsubtype == slot.marker.subtype, "VARYING text's character set");
        return;
    }
    default: break;
    }
    check(entry.sqltype == SQL_TEXT + 1, "text entry's kind");
    // Plain text is the fallback, so it is right only when the VARYING form did not apply.
    check(!detail::sentAsVarying(slot.marker, parameter),
          "text that fits its VARCHAR marker was not sent as VARYING");
    // The bytes are not copied for this form: the entry points into the parameter, which must stay
    // alive and unchanged while the descriptor is in use.
    check(entry.sqldata == text.data() && static_cast<std::size_t>(entry.sqllen) == text.size(),
          "text entry is not the parameter's own bytes");
    // A marker's subtype is a character set only for character types. For any other marker the
    // text is sent with 0.
    check(entry.sqlsubtype == (isCharacterMarker(slot.marker) ? slot.marker.subtype : 0),
          "text entry's character set");
}

/// The report bindParameters must leave, word by word.
std::vector<ISC_STATUS> refusal(const XSQLDA& sqlda, std::size_t count)
{
    // The descriptor's own bounds are judged before the number of values, so a count of -1 or one
    // above the capacity gives the shorter report even though it differs from the number of values
    // as well.
    if (sqlda.sqld < 0 || sqlda.sqld > sqlda.sqln) {
        return {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_sqlda_err, isc_arg_end};
    }
    // The report carries both numbers, markers first: 15 markers for 16 values give 15 and then
    // 16.
    if (static_cast<std::size_t>(sqlda.sqld) != count) {
        return {isc_arg_gds,    isc_dsql_error,
                isc_arg_gds,    isc_dsql_sqlda_err,
                isc_arg_gds,    isc_dsql_wrong_param_num,
                isc_arg_number, sqlda.sqld,
                isc_arg_number, static_cast<ISC_STATUS>(count),
                isc_arg_end};
    }
    // An empty list means that no refusal is due on account of the counts. An oversized text can
    // still make the bind fail.
    return {};
}

// Compares the blobs the session recorded with the values that had to go as blobs. After a failure
// it checks where the code came from and that the earlier blobs were closed; after a success, that
// each text has its own blob, in marker order.
void checkBlobsWritten(Session& session, const XSQLDA& sqlda, const ParameterSlot* slots,
                       const std::vector<Parameter>& parameters, bool failed,
                       const ISC_STATUS* vector)
{
    check(!session.anyBlobOpen(), "a blob was left open");
    const std::vector<Session::WrittenBlob>& written = session.writtenBlobs();
    if (failed) {
        // The failed blob, cancelled, is the last one written, if it was created.
        const Input& input = session.input();
        bool scripted = vector[1] == input.openResult || vector[1] == input.closeResult;
        for (const Segment& segment : input.segments) {
            scripted = scripted || vector[1] == segment.result;
        }
        // The input's results may include 0, which would match an empty status, so a nonzero code
        // is demanded separately.
        check(vector[1] != 0 && scripted, "writing the blobs failed with a code nobody gave");
        // Written as i + 1 so that an empty list, left by a failed creation, does not wrap around.
        // The last blob is passed over because it may be the cancelled one.
        for (std::size_t i = 0; i + 1 < written.size(); ++i) {
            check(written[i].closed, "a blob before the failed one was not closed");
        }
        return;
    }
    // Advances only for values sent as blobs, so the recorded blobs must come in the order of
    // their markers.
    std::size_t next = 0;
    for (int i = 0; i < sqlda.sqld; ++i) {
        const Parameter& parameter = parameters[static_cast<std::size_t>(i)];
        if (!goesAsBlob(slots[i].marker, parameter)) {
            continue;
        }
        check(next < written.size(), "a text to send as a blob was not written");
        const Session::WrittenBlob& blob = written[next++];
        check(blob.closed, "a written blob was not closed");
        check(blob.bytes == ParameterAccess::text(parameter), "a blob does not hold its text");
        check(std::memcmp(slots[i].value, &blob.id, sizeof blob.id) == 0,
              "the entry does not carry its blob's id");
    }
    // Catches blobs beyond those the loop has matched.
    check(next == written.size(), "a blob was written for no text");
}

}  // namespace

// Fabricates a descriptor, lets the library keep its markers, binds the values and checks every
// entry, then writes the blobs. The order matters: binding overwrites the described types in the
// entries, so later checks rely on the markers kept in the slots.
void runParameterBinding(Session& session)
{
    session.enterPlacement("parameter binding");
    const Input& input = session.input();
    Values values;
    const std::vector<Parameter> parameters = parametersOf(input, values);
    const auto count = static_cast<int>(parameters.size());

    // The fill byte fabricates descriptors with fewer, as many or more entries
    // and markers than values, and now and then a negative marker count.
    const auto fill = static_cast<unsigned char>(input.fill);
    // The low two bits of fill give from one entry fewer than values to two more, and at least one
    // in any case.
    const auto entries = static_cast<short>(std::max(1, count + (fill & 3) - 1));
    Descriptor descriptor(entries);
    XSQLDA& sqlda = *descriptor.sqlda;
    // Bits 2 and 3 vary the marker count over the same range, apart from the capacity. With 16
    // values, a fill of 0x05 gives 16 entries and 16 markers and can be bound; 0x09 gives 17
    // markers for 16 entries, and 0x00 gives 15 of each, so both are refused.
    sqlda.sqld = static_cast<short>((fill >> 4) == 15 ? -1 : count + ((fill >> 2) & 3) - 1);
    for (int i = 0; i < entries; ++i) {
        XSQLVAR& entry = sqlda.sqlvar[i];
        // Some markers are blobs whatever the column's kind, by the offset's bits.
        entry.sqltype
            = ((input.offsetValue >> (i % 24)) & 1) != 0 ? short{SQL_BLOB + 1} : input.sqltype;
        entry.sqllen = input.sqllen;
        entry.sqlscale = input.sqlscale;
        entry.sqlsubtype = input.name.length;
    }
    // One slot for each entry, zeroed, not one for each marker: the marker count may be negative
    // or larger than the capacity.
    const std::unique_ptr<ParameterSlot[]> slots(
        new ParameterSlot[static_cast<std::size_t>(entries)]());
    std::string text;
    detail::keepMarkers(sqlda, slots.get(), text);
    // Bounded by both counts because sqld may exceed the entries that exist. A negative sqld skips
    // the loop.
    for (int i = 0; i < std::min<int>(sqlda.sqld, entries); ++i) {
        const XSQLVAR& entry = sqlda.sqlvar[i];
        const detail::Marker& marker = slots[static_cast<std::size_t>(i)].marker;
        check(marker.type == entry.sqltype && marker.length == entry.sqllen
                  && marker.scale == entry.sqlscale && marker.subtype == entry.sqlsubtype,
              "a kept marker is not what was described", isBlobMarker(entry) ? "blob" : nullptr);
    }

    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
    // Copies the whole allocation, header and spare entries included, so that a refused bind can
    // be shown to have changed none of it.
    const std::vector<unsigned char> before(descriptor.bytes.get(),
                                            descriptor.bytes.get() + descriptor.size);
    const std::vector<ISC_STATUS> refused = refusal(sqlda, parameters.size());
    // Searched only when the counts agree. Otherwise there could be more markers than parameters,
    // and the search would index past the list.
    const Parameter* const oversized
        = refused.empty() ? oversizedText(sqlda, slots.get(), parameters) : nullptr;
    std::size_t blobs = 0;
    const bool failed = detail::bindParameters(vector, sqlda, slots.get(), parameters, text, blobs);
    // bindParameters returns true on failure. It must fail for exactly the two reasons worked out
    // beforehand.
    check(failed == (!refused.empty() || oversized != nullptr), "bindParameters' result");
    if (failed) {
        if (oversized != nullptr) {
            checkOversizedReport(vector, *oversized);
        } else {
            check(std::equal(refused.begin(), refused.end(), vector), "the refusal's report");
        }
        check(std::equal(before.begin(), before.end(), descriptor.bytes.get()),
              "a refused bind changed the descriptor");
        // After a refusal there are no bound entries to check and no blobs to write.
        return;
    }
    std::size_t expectedBlobs = 0;
    for (int i = 0; i < sqlda.sqld; ++i) {
        checkEntry(sqlda.sqlvar[i], slots[static_cast<std::size_t>(i)],
                   parameters[static_cast<std::size_t>(i)], text);
        // Counts with the same predicate that checkBlobsWritten uses, so the number announced by
        // the bind and the blobs written later are held to one rule.
        if (goesAsBlob(slots[static_cast<std::size_t>(i)].marker,
                       parameters[static_cast<std::size_t>(i)])) {
            ++expectedBlobs;
        }
    }
    check(blobs == expectedBlobs, "the count of values to write as blobs");

    session.beginWriting();
    isc_db_handle database = fakeDatabase;
    isc_tr_handle transaction = fakeTransaction;
    // Writing fills the ids into the slots. The entries already point there, so they carry their
    // blobs without being bound again.
    const bool writeFailed
        = detail::writeBlobParameters(vector, &database, &transaction, slots.get(), parameters);
    checkBlobsWritten(session, sqlda, slots.get(), parameters, writeFailed, vector);
}

}  // namespace fuzz
