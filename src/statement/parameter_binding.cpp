// Parameter values into input descriptor entries.
#include "statement/parameter_binding.h"

#include "coding/iso_datetime.h"
#include "statement/oversized_text.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace fbquery {

namespace detail {
namespace {

bool isBlob(const Marker& marker) { return (marker.type & ~1) == SQL_BLOB; }

bool isCharacter(const Marker& marker)
{
    const int code = marker.type & ~1;
    return code == SQL_TEXT || code == SQL_VARYING;
}

template <typename T>
void store(ParameterSlot& slot, T value)
{
    static_assert(sizeof value <= sizeof slot.value);
    std::memcpy(slot.value, &value, sizeof value);
}

/// Fills the vector with a client report: words of {code or number} pairs.
void report(ISC_STATUS* vector, std::initializer_list<ISC_STATUS> words)
{
    ISC_STATUS* out = vector;
    for (const ISC_STATUS word : words) {
        *out++ = word;
    }
    *out = isc_arg_end;
}

/// Points the entry at units × 10^−scale (scale ≥ 0) in the marker's own
/// integer type and scale when it holds the value exactly; false, touching
/// nothing, otherwise.
bool bindExactNumber(XSQLVAR& entry, ParameterSlot& slot, long long units, int scale)
{
    const int code = slot.marker.type & ~1;
    if ((code != SQL_SHORT && code != SQL_LONG && code != SQL_INT64) || slot.marker.scale > 0
        || slot.marker.scale < -18) {
        return false;
    }
    long long scaled = units;
    for (int place = scale; place < -slot.marker.scale; ++place) {
        if (__builtin_mul_overflow(scaled, 10, &scaled)) {
            return false;
        }
    }
    // Places beyond the marker's must be zeros.
    for (int place = scale; place > -slot.marker.scale; --place) {
        if (scaled % 10 != 0) {
            return false;
        }
        scaled /= 10;
    }
    switch (code) {
    case SQL_SHORT:
        if (scaled < SHRT_MIN || scaled > SHRT_MAX) {
            return false;
        }
        store<ISC_SHORT>(slot, static_cast<ISC_SHORT>(scaled));
        entry.sqllen = sizeof(ISC_SHORT);
        break;
    case SQL_LONG:
        if (scaled < INT_MIN || scaled > INT_MAX) {
            return false;
        }
        store<ISC_LONG>(slot, static_cast<ISC_LONG>(scaled));
        entry.sqllen = sizeof(ISC_LONG);
        break;
    default:
        store<ISC_INT64>(slot, scaled);
        entry.sqllen = sizeof(ISC_INT64);
        break;
    }
    entry.sqltype = static_cast<ISC_SHORT>(code + 1);
    entry.sqlscale = slot.marker.scale;
    return true;
}

/// Points the entry at an ISO text's value in the marker's own date or time
/// type; false, touching nothing, for any other marker or text.
bool bindIsoText(XSQLVAR& entry, ParameterSlot& slot, std::string_view text)
{
    switch (slot.marker.type & ~1) {
    case SQL_TYPE_DATE: {
        ISC_DATE date = 0;
        if (!parseIsoDate(text, date)) {
            return false;
        }
        entry.sqltype = SQL_TYPE_DATE + 1;
        entry.sqllen = sizeof date;
        store(slot, date);
        return true;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time = 0;
        if (!parseIsoTime(text, time)) {
            return false;
        }
        entry.sqltype = SQL_TYPE_TIME + 1;
        entry.sqllen = sizeof time;
        store(slot, time);
        return true;
    }
    case SQL_TIMESTAMP: {
        // A date alone is its midnight, as Firebird reads it.
        ISC_TIMESTAMP timestamp{};
        if (!parseIsoTimestamp(text, timestamp) && !parseIsoDate(text, timestamp.timestamp_date)) {
            return false;
        }
        entry.sqltype = SQL_TIMESTAMP + 1;
        entry.sqllen = sizeof timestamp;
        store(slot, timestamp);
        return true;
    }
    default: return false;
    }
}

/// Points the entry at the value in the kind it is sent as; every entry is
/// nullable so that its indicator counts. `text` is the storage keepMarkers
/// laid out. True when the value must be written as a blob first.
bool bindOne(XSQLVAR& entry, ParameterSlot& slot, const Parameter& parameter, std::string& text)
{
    using Kind = ParameterAccess::Kind;
    entry.sqldata = reinterpret_cast<ISC_SCHAR*>(slot.value);
    entry.sqlind = &slot.indicator;
    entry.sqlscale = 0;
    entry.sqlsubtype = 0;
    slot.indicator = 0;
    const Kind kind = ParameterAccess::kind(parameter);
    switch (kind) {
    case Kind::Null:
        // The server needs no conversion for a NULL, so any kind will do.
        entry.sqltype = SQL_TEXT + 1;
        entry.sqllen = 0;
        slot.indicator = -1;
        return false;
    case Kind::Boolean:
        entry.sqltype = SQL_BOOLEAN + 1;
        entry.sqllen = 1;
        store<FB_BOOLEAN>(slot, ParameterAccess::integer(parameter) != 0 ? FB_TRUE : FB_FALSE);
        return false;
    case Kind::Integer:
    case Kind::Decimal: {
        const int scale = kind == Kind::Decimal ? ParameterAccess::scaleOrTime(parameter) : 0;
        if (bindExactNumber(entry, slot, ParameterAccess::integer(parameter), scale)) {
            return false;
        }
        // The server converts it as it converts a NUMERIC of that scale.
        entry.sqltype = SQL_INT64 + 1;
        entry.sqllen = sizeof(ISC_INT64);
        entry.sqlscale = static_cast<ISC_SHORT>(-scale);
        store<ISC_INT64>(slot, ParameterAccess::integer(parameter));
        return false;
    }
    case Kind::Date:
        entry.sqltype = SQL_TYPE_DATE + 1;
        entry.sqllen = sizeof(ISC_DATE);
        store(slot, static_cast<ISC_DATE>(ParameterAccess::integer(parameter)));
        return false;
    case Kind::Time:
        entry.sqltype = SQL_TYPE_TIME + 1;
        entry.sqllen = sizeof(ISC_TIME);
        store(slot, static_cast<ISC_TIME>(ParameterAccess::integer(parameter)));
        return false;
    case Kind::Timestamp:
        entry.sqltype = SQL_TIMESTAMP + 1;
        entry.sqllen = sizeof(ISC_TIMESTAMP);
        store(slot, ISC_TIMESTAMP{static_cast<ISC_DATE>(ParameterAccess::integer(parameter)),
                                  static_cast<ISC_TIME>(ParameterAccess::scaleOrTime(parameter))});
        return false;
    case Kind::Float:
        entry.sqltype = SQL_FLOAT + 1;
        entry.sqllen = sizeof(float);
        // Exact: the value was a float before it was kept as a double.
        store<float>(slot, static_cast<float>(ParameterAccess::real(parameter)));
        return false;
    case Kind::Double:
        entry.sqltype = SQL_DOUBLE + 1;
        entry.sqllen = sizeof(double);
        store<double>(slot, ParameterAccess::real(parameter));
        return false;
    case Kind::Text:
    case Kind::Source: break;
    }
    if (sentAsBlob(slot.marker, parameter)) {
        // writeBlobParameters puts the blob's id here.
        entry.sqltype = SQL_BLOB + 1;
        entry.sqllen = sizeof(ISC_QUAD);
        store<ISC_QUAD>(slot, ISC_QUAD{});
        return true;
    }
    const std::string_view value = ParameterAccess::text(parameter);
    if (bindIsoText(entry, slot, value)) {
        return false;
    }
    // The marker's own character set, so that its bytes are taken as they are;
    // for other kinds the subtype is no character set.
    entry.sqlsubtype = isCharacter(slot.marker) ? slot.marker.subtype : ISC_SHORT{0};
    if (sentAsVarying(slot.marker, parameter)) {
        char* const room = text.data() + slot.textOffset;
        const auto length = static_cast<unsigned short>(value.size());
        std::memcpy(room, &length, sizeof length);
        std::memcpy(room + sizeof length, value.data(), value.size());
        entry.sqltype = SQL_VARYING + 1;
        entry.sqllen = slot.marker.length;
        entry.sqldata = room;
        return false;
    }
    entry.sqltype = SQL_TEXT + 1;
    entry.sqllen = static_cast<ISC_SHORT>(value.size());
    // The client only reads input data.
    entry.sqldata = const_cast<ISC_SCHAR*>(value.data());
    return false;
}

}  // namespace

void keepMarkers(const XSQLDA& input, ParameterSlot* slots, std::string& text)
{
    std::size_t room = 0;
    for (int i = 0; i < input.sqld && i < input.sqln; ++i) {
        const XSQLVAR& entry = input.sqlvar[i];
        ParameterSlot& slot = slots[i];
        slot.marker = {entry.sqltype, entry.sqllen, entry.sqlscale, entry.sqlsubtype};
        slot.textOffset = static_cast<std::uint32_t>(room);
        if ((entry.sqltype & ~1) == SQL_VARYING && entry.sqllen > 0) {
            // The length word, the bytes, and a byte to keep the next word aligned.
            room += (sizeof(unsigned short) + static_cast<std::size_t>(entry.sqllen) + 1)
                    & ~std::size_t{1};
        }
    }
    text.assign(room, '\0');
}

bool sentAsBlob(const Marker& marker, const Parameter& parameter)
{
    const ParameterAccess::Kind kind = ParameterAccess::kind(parameter);
    return kind == ParameterAccess::Kind::Source
           || (kind == ParameterAccess::Kind::Text && isBlob(marker));
}

bool sentAsVarying(const Marker& marker, const Parameter& parameter)
{
    return (marker.type & ~1) == SQL_VARYING && marker.length > 0
           && ParameterAccess::kind(parameter) == ParameterAccess::Kind::Text
           && ParameterAccess::text(parameter).size() <= static_cast<std::size_t>(marker.length);
}

void reportWrongCount(ISC_STATUS* vector, std::size_t markers, std::size_t values)
{
    // The client's own report when an execute is given another count.
    report(vector, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_sqlda_err, isc_arg_gds,
                    isc_dsql_wrong_param_num, isc_arg_number, static_cast<ISC_STATUS>(markers),
                    isc_arg_number, static_cast<ISC_STATUS>(values)});
}

bool bindParameters(ISC_STATUS* vector, XSQLDA& input, ParameterSlot* slots,
                    const std::vector<Parameter>& parameters, std::string& text, std::size_t& blobs)
{
    blobs = 0;
    if (input.sqld < 0 || input.sqld > input.sqln) {
        report(vector, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_sqlda_err});
        return true;
    }
    if (parameters.size() != static_cast<std::size_t>(input.sqld)) {
        reportWrongCount(vector, static_cast<std::size_t>(input.sqld), parameters.size());
        return true;
    }
    // Checked before any entry is bound, so that a refusal leaves them all as they were.
    for (int i = 0; i < input.sqld; ++i) {
        const Parameter& parameter = parameters[static_cast<std::size_t>(i)];
        if (ParameterAccess::kind(parameter) == ParameterAccess::Kind::Text
            && isOversizedText(slots[i].marker, ParameterAccess::text(parameter))) {
            reportOversizedText(vector, slots[i].marker, ParameterAccess::text(parameter));
            return true;
        }
    }
    blobs = bindValues(input.sqlvar, slots, parameters, text);
    return false;
}

std::size_t bindValues(XSQLVAR* entries, ParameterSlot* slots,
                       const std::vector<Parameter>& parameters, std::string& text)
{
    std::size_t blobs = 0;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (bindOne(entries[i], slots[i], parameters[i], text)) {
            ++blobs;
        }
    }
    return blobs;
}

}  // namespace detail

}  // namespace fbquery
