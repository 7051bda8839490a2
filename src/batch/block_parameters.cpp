// Block parameters declared with the types the server described for the markers.
#include "batch/block_parameters.h"
#include "calls/client_calls.h"
#include "status/status_words.h"

#include "query/query_internal.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace fbquery::detail {
namespace {

using detail::Marker;

// The low bit of a type code only says that the value may be null, so it is masked off before the
// code is compared with the SQL_ constants: 497 becomes 496, SQL_LONG.
int codeOf(const Marker& marker) { return marker.type & ~1; }

/// A text marker's subtype is its character set (the collation in the high byte);
/// a text blob's character set is in its scale.
int characterSetOf(const Marker& marker)
{
    // A result of -1 means the type carries no character set; characterSetsOf() and declaredType()
    // both test for an id of 0 or more.
    switch (codeOf(marker)) {
    case SQL_TEXT:
    case SQL_VARYING: return marker.subtype & 0xFF;
    case SQL_BLOB: return marker.subtype == isc_blob_text ? marker.scale & 0xFF : -1;
    default: return -1;
    }
}

std::string withCharacterSet(const std::string& type, const CharacterSet& set)
{
    return type + " CHARACTER SET " + set.name;
}

/// The exact numerics: the precision only picks the stored integer.
std::string integerType(int code, const Marker& marker)
{
    if (marker.scale == 0) {
        return code == SQL_SHORT ? "SMALLINT" : code == SQL_LONG ? "INTEGER" : "BIGINT";
    }
    // The scale arrives negative and is declared positive: SQL_LONG with scale -2 gives NUMERIC(9,
    // 2), SQL_INT64 with the same scale NUMERIC(18, 2).
    const char* const precision = code == SQL_SHORT ? "4" : code == SQL_LONG ? "9" : "18";
    return std::string("NUMERIC(") + precision + ", " + std::to_string(-marker.scale) + ")";
}

/// Frees a statement handle and a descriptor taken by loadCharacterSets.
struct LookupStatement {
    isc_stmt_handle handle = 0;
    XSQLDA* output = nullptr;
    ~LookupStatement()
    {
        // A vector of its own, since the destructor also runs on the failure returns of
        // loadCharacterSets, when the caller's vector holds the error to report.
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        if (handle != 0) {
            isc_dsql_free_statement(scratch, &handle, DSQL_drop);
        }
        std::free(output);
    }
};

}  // namespace

std::vector<int> characterSetsOf(const std::vector<Marker>& markers)
{
    std::vector<int> ids;
    for (const Marker& marker : markers) {
        const int id = characterSetOf(marker);
        // Each id is kept once, in order of first use; markers without a character set add
        // nothing, so the list may be empty.
        if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

bool loadCharacterSets(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                       isc_tr_handle* transaction, const std::vector<int>& ids, CharacterSets& sets)
{
    sets.emplace(0, CharacterSet{"NONE", 1});
    sets.emplace(1, CharacterSet{"OCTETS", 1});
    sets.emplace(2, CharacterSet{"ASCII", 1});
    sets.emplace(3, CharacterSet{"UNICODE_FSS", 3});
    sets.emplace(4, CharacterSet{"UTF8", 4});
    // An empty `ids` passes this test too, so a batch of numbers and dates alone costs no query.
    if (std::all_of(ids.begin(), ids.end(), [&sets](int id) { return sets.count(id) != 0; })) {
        return false;
    }
    static const char sql[] = "select RDB$CHARACTER_SET_ID, trim(RDB$CHARACTER_SET_NAME),"
                              " RDB$BYTES_PER_CHARACTER from RDB$CHARACTER_SETS";
    LookupStatement lookup;
    // XSQLDA itself has room for one column entry, so the space for three is allocated by length;
    // calloc also leaves the handle's descriptor zeroed before it is filled in.
    lookup.output = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(3)));
    if (lookup.output == nullptr) {
        detail::reportCode(vector, isc_virmemexh);
        return true;
    }
    XSQLDA& output = *lookup.output;
    output.version = SQLDA_VERSION1;
    output.sqln = 3;
    if (isc_dsql_allocate_statement(vector, database, &lookup.handle) != 0
        || calls.prepare(vector, transaction, &lookup.handle, sql, &output) != 0) {
        return true;
    }
    // Each column in a type of the reader's choosing; the server converts.
    ISC_LONG id = 0;
    ISC_LONG bytes = 0;
    // A VARCHAR arrives as a two-byte length followed by its text, so 256 bytes are left for the
    // name.
    char name[2 + 256] = {};
    ISC_SHORT indicators[3] = {};
    const struct {
        short type;
        short length;
        void* data;
    } columns[] = {{SQL_LONG + 1, sizeof id, &id},
                   {SQL_VARYING + 1, sizeof name - 2, name},
                   {SQL_LONG + 1, sizeof bytes, &bytes}};
    for (int i = 0; i < 3; ++i) {
        // Done after the prepare, which fills the entries with the server's own types, and before
        // the first fetch, which writes through these pointers.
        output.sqlvar[i].sqltype = columns[i].type;
        output.sqlvar[i].sqllen = columns[i].length;
        output.sqlvar[i].sqlscale = 0;
        output.sqlvar[i].sqldata = static_cast<ISC_SCHAR*>(columns[i].data);
        output.sqlvar[i].sqlind = &indicators[i];
    }
    if (calls.execute(vector, transaction, &lookup.handle, nullptr) != 0) {
        return true;
    }
    ISC_STATUS fetched = 0;
    // Every fetch overwrites the same id, name and bytes, so each row is copied into the map
    // before the next one. The result 0 means a row, 100 the end of the rows, and anything else a
    // failure.
    while ((fetched = calls.fetch(vector, &lookup.handle, &output)) == 0) {
        unsigned short length = 0;
        std::memcpy(&length, name, sizeof length);
        // emplace leaves ids already present as they are, so the fixed entries win over the
        // table's rows. The size is kept at 1 or more because declaredType divides by it.
        sets.emplace(static_cast<int>(id),
                     CharacterSet{std::string(name + 2, std::min<std::size_t>(length, 256)),
                                  static_cast<int>(bytes > 0 ? bytes : 1)});
    }
    return fetched != 100;
}

std::string declaredType(const Marker& marker, const CharacterSets& sets)
{
    const int code = codeOf(marker);
    const int setId = characterSetOf(marker);
    const auto set = sets.find(setId);
    // Checked ahead of the switch because the text cases use set->second unchecked; a type without
    // a character set passes with `set` at the end and must not touch it.
    if (setId >= 0 && set == sets.end()) {
        return std::string();
    }
    switch (code) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // The marker's length is in bytes while a declaration counts characters: 40 bytes in UTF8,
        // at 4 each, give VARCHAR(10). At least 1 is declared, as a length of 0 is not valid SQL.
        const int characters = std::max(1, marker.length / set->second.bytesPerCharacter);
        return withCharacterSet(std::string(code == SQL_TEXT ? "CHAR(" : "VARCHAR(")
                                    + std::to_string(characters) + ")",
                                set->second);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return integerType(code, marker);
    case SQL_FLOAT: return "FLOAT";
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return "DOUBLE PRECISION";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_BOOLEAN: return "BOOLEAN";
    case SQL_BLOB: {
        const std::string type = "BLOB SUB_TYPE " + std::to_string(marker.subtype);
        return setId >= 0 ? withCharacterSet(type, set->second) : type;
    }
    // The empty string is the signal on which prepareBatch refuses the whole batch.
    default: return std::string();
    }
}

}  // namespace fbquery::detail
