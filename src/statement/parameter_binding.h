// Binding Parameter values to the entries of an input descriptor; not installed.
// Kept apart from Query so that the fuzz target can feed it fabricated descriptors.
#pragma once

#include <fbquery/parameter.h>

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fbquery {

namespace detail {

/// What the server described for one marker; binding re-points the entry, so
/// this is kept apart from it.
struct Marker {
    ISC_SHORT type;  ///< sqltype, nullable flag included
    ISC_SHORT length;
    ISC_SHORT scale;
    ISC_SHORT subtype;
};

/// One marker's description and the storage its bound entry points into.
struct ParameterSlot {
    Marker marker;
    ISC_SHORT indicator;
    /// Where a VARCHAR marker's text goes in the text storage (keepMarkers).
    std::uint32_t textOffset;
    /// The value in the kind sent: ISC_INT64, float, double, FB_BOOLEAN, the
    /// ISC_DATE, ISC_TIME or ISC_TIMESTAMP of a Date, Time, Timestamp or ISO
    /// text, or the ISC_QUAD of the blob written for a text.
    alignas(8) unsigned char value[8];
};

/// Reads a Parameter, for the binding code and the fuzz target.
struct ParameterAccess {
    using Kind = Parameter::Kind;
    static Kind kind(const Parameter& parameter) { return parameter.kind_; }
    static long long integer(const Parameter& parameter) { return parameter.integer_; }
    static double real(const Parameter& parameter) { return parameter.real_; }
    static const BlobSource* source(const Parameter& parameter) { return parameter.source_; }
    /// A Decimal's scale, or a Timestamp's ISC_TIME.
    static std::int32_t scaleOrTime(const Parameter& parameter) { return parameter.scaleOrTime_; }
    static std::string_view text(const Parameter& parameter)
    {
        return std::string_view(parameter.text_, parameter.size_);
    }
};

/// Longest text sent as SQL text: an entry's length is a signed 16-bit number.
inline constexpr std::size_t longestSentText = 32767;

/// Most bytes one blob segment takes.
inline constexpr std::size_t longestSegment = 65535;

/// Copies the description of the markers [0, input.sqld) into their slots,
/// and lays out `text` with room for each VARCHAR marker's length word and
/// longest text, so that its entry keeps the same length from row to row
/// (the engine reads a message of unchanged format fastest).
void keepMarkers(const XSQLDA& input, ParameterSlot* slots, std::string& text);

/// Text for a BLOB marker, and a BlobSource, go as a blob the client writes.
bool sentAsBlob(const Marker& marker, const Parameter& parameter);

/// True when a text goes as VARYING: it fits its VARCHAR marker.
bool sentAsVarying(const Marker& marker, const Parameter& parameter);

/**
 * @brief Points entry i of `input` at parameters[i] in the kind Firebird then
 *        converts from, its storage in slots[i].
 *
 * `input.sqld` is the statement's marker count, `input.sqln` the entries there
 * are, and slots[0, sqld) hold the markers kept by keepMarkers. Text entries
 * point into the Parameter's own bytes, which must outlive the execute.
 * @return true, with the client's report in `vector` and no entry touched,
 *         when the counts differ (isc_dsql_error, isc_dsql_sqlda_err,
 *         isc_dsql_wrong_param_num, markers, values) or the descriptor holds
 *         fewer entries than markers (isc_dsql_error, isc_dsql_sqlda_err);
 *         with the server's report (reportOversizedText) and no entry touched
 *         when a text is too long for SQL text and its marker is not a BLOB.
 */
bool bindParameters(ISC_STATUS* vector, XSQLDA& input, ParameterSlot* slots,
                    const std::vector<Parameter>& parameters, std::string& text,
                    std::size_t& blobs);

/// Fills the vector as the client reports an execute given `values` values
/// for `markers` markers (isc_dsql_error, isc_dsql_sqlda_err,
/// isc_dsql_wrong_param_num, markers, values).
void reportWrongCount(ISC_STATUS* vector, std::size_t markers, std::size_t values);

/// Points entries [0, parameters.size()) at the values as bindParameters does
/// once the counts match; slots[i] holds the marker of entry i. Returns how
/// many of them must be written as blobs first (writeBlobParameters).
std::size_t bindValues(XSQLVAR* entries, ParameterSlot* slots,
                       const std::vector<Parameter>& parameters, std::string& text);

/// Writes each parameter that sentAsBlob as a blob in the transaction, in
/// segments of at most longestSegment bytes, and its id into its slot; true
/// when a client call failed (a blob left open is cancelled).
bool writeBlobParameters(ISC_STATUS* vector, isc_db_handle* database, isc_tr_handle* transaction,
                         ParameterSlot* slots, const std::vector<Parameter>& parameters);

}  // namespace detail

}  // namespace fbquery
