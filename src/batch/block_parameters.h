// The declared types of an EXECUTE BLOCK's parameters; not installed.
#pragma once

#include "statement/parameter_binding.h"

#include <ibase.h>

#include <map>
#include <string>
#include <vector>

namespace fbquery::detail {

class ClientCalls;

/// A character set as a declaration names it.
struct CharacterSet {
    std::string name;
    int bytesPerCharacter = 1;
};

/// Character sets by id.
using CharacterSets = std::map<int, CharacterSet>;

/// The character set ids the markers' text and text blob types use.
std::vector<int> characterSetsOf(const std::vector<detail::Marker>& markers);

/// Adds the character sets every database has under fixed ids (NONE, OCTETS,
/// ASCII, UNICODE_FSS, UTF8) and, when `ids` names others, asks the database
/// for them (RDB$CHARACTER_SETS) in the transaction; true when a call failed.
bool loadCharacterSets(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                       isc_tr_handle* transaction, const std::vector<int>& ids,
                       CharacterSets& sets);

/// The type a block parameter is declared with to take what the marker
/// takes ("INTEGER", "NUMERIC(18, 2)", "VARCHAR(10) CHARACTER SET UTF8",
/// "BLOB SUB_TYPE 1 CHARACTER SET WIN1252"); empty for a type code no
/// declaration names (arrays, SQL_NULL), or a character set `sets` lacks.
std::string declaredType(const detail::Marker& marker, const CharacterSets& sets);

}  // namespace fbquery::detail
