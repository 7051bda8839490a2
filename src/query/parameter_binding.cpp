// Parameter values into input descriptor entries, and the blobs written for text.
#include "query/parameter_binding.h"

#include <cstring>
#include <initializer_list>

namespace query_internal {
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

/// Points the entry at the value in the kind it is sent as; every entry is
/// nullable so that its indicator counts.
void bindOne(XSQLVAR& entry, ParameterSlot& slot, const Parameter& parameter)
{
    using Kind = ParameterAccess::Kind;
    entry.sqldata = reinterpret_cast<ISC_SCHAR*>(slot.value);
    entry.sqlind = &slot.indicator;
    entry.sqlscale = 0;
    entry.sqlsubtype = 0;
    slot.indicator = 0;
    switch (ParameterAccess::kind(parameter)) {
    case Kind::Null:
        // The server needs no conversion for a NULL, so any kind will do.
        entry.sqltype = SQL_TEXT + 1;
        entry.sqllen = 0;
        slot.indicator = -1;
        return;
    case Kind::Boolean:
        entry.sqltype = SQL_BOOLEAN + 1;
        entry.sqllen = 1;
        store<FB_BOOLEAN>(slot, ParameterAccess::integer(parameter) != 0 ? FB_TRUE : FB_FALSE);
        return;
    case Kind::Integer:
        entry.sqltype = SQL_INT64 + 1;
        entry.sqllen = sizeof(ISC_INT64);
        store<ISC_INT64>(slot, ParameterAccess::integer(parameter));
        return;
    case Kind::Float:
        entry.sqltype = SQL_FLOAT + 1;
        entry.sqllen = sizeof(float);
        // Exact: the value was a float before it was kept as a double.
        store<float>(slot, static_cast<float>(ParameterAccess::real(parameter)));
        return;
    case Kind::Double:
        entry.sqltype = SQL_DOUBLE + 1;
        entry.sqllen = sizeof(double);
        store<double>(slot, ParameterAccess::real(parameter));
        return;
    case Kind::Text: break;
    }
    if (sentAsBlob(slot.marker, parameter)) {
        // writeBlobParameters puts the blob's id here.
        entry.sqltype = SQL_BLOB + 1;
        entry.sqllen = sizeof(ISC_QUAD);
        store<ISC_QUAD>(slot, ISC_QUAD{});
        return;
    }
    const std::string& text = ParameterAccess::text(parameter);
    entry.sqltype = SQL_TEXT + 1;
    entry.sqllen = static_cast<ISC_SHORT>(text.size());
    // The marker's own character set, so that its bytes are taken as they are;
    // for other kinds the subtype is no character set.
    entry.sqlsubtype = isCharacter(slot.marker) ? slot.marker.subtype : ISC_SHORT{0};
    // The client only reads input data.
    entry.sqldata = const_cast<ISC_SCHAR*>(text.data());
}

/// Releases a blob handle without touching the status vector being reported.
void cancelBlob(isc_blob_handle& blob)
{
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (blob != 0) {
        isc_cancel_blob(scratch, &blob);
    }
}

bool writeBlob(ISC_STATUS* vector, isc_db_handle* database, isc_tr_handle* transaction,
               const std::string& bytes, ParameterSlot& slot)
{
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(vector, database, transaction, &blob, &id, 0, nullptr) != 0) {
        return true;
    }
    for (std::size_t offset = 0; offset < bytes.size(); offset += longestSegment) {
        const std::size_t left = bytes.size() - offset;
        const auto length
            = static_cast<unsigned short>(left < longestSegment ? left : longestSegment);
        if (isc_put_segment(vector, &blob, length, bytes.data() + offset) != 0) {
            cancelBlob(blob);
            return true;
        }
    }
    if (isc_close_blob(vector, &blob) != 0) {
        cancelBlob(blob);
        return true;
    }
    store<ISC_QUAD>(slot, id);
    return false;
}

}  // namespace

void keepMarkers(const XSQLDA& input, ParameterSlot* slots)
{
    for (int i = 0; i < input.sqld && i < input.sqln; ++i) {
        const XSQLVAR& entry = input.sqlvar[i];
        slots[i].marker = {entry.sqltype, entry.sqllen, entry.sqlscale, entry.sqlsubtype};
    }
}

bool sentAsBlob(const Marker& marker, const Parameter& parameter)
{
    return ParameterAccess::kind(parameter) == ParameterAccess::Kind::Text
           && (isBlob(marker) || ParameterAccess::text(parameter).size() > longestSentText);
}

bool bindParameters(ISC_STATUS* vector, XSQLDA& input, ParameterSlot* slots,
                    const std::vector<Parameter>& parameters)
{
    if (input.sqld < 0 || input.sqld > input.sqln) {
        report(vector, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_sqlda_err});
        return true;
    }
    if (parameters.size() != static_cast<std::size_t>(input.sqld)) {
        // The client's own report when an execute is given another count.
        report(vector, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_sqlda_err, isc_arg_gds,
                        isc_dsql_wrong_param_num, isc_arg_number, input.sqld, isc_arg_number,
                        static_cast<ISC_STATUS>(parameters.size())});
        return true;
    }
    for (int i = 0; i < input.sqld; ++i) {
        bindOne(input.sqlvar[i], slots[i], parameters[static_cast<std::size_t>(i)]);
    }
    return false;
}

bool writeBlobParameters(ISC_STATUS* vector, isc_db_handle* database, isc_tr_handle* transaction,
                         ParameterSlot* slots, const std::vector<Parameter>& parameters)
{
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (sentAsBlob(slots[i].marker, parameters[i])
            && writeBlob(vector, database, transaction, ParameterAccess::text(parameters[i]),
                         slots[i])) {
            return true;
        }
    }
    return false;
}

}  // namespace query_internal
