// The tables of Query's column operations.
#include "query_operations.h"

using namespace fbquery;

namespace support {

// The order matters to the table below, which picks these entries by index. A member function
// pointer is called through a Query, as in (query.*getter.get)(index).
const TextGetter textGetters[textGetterCount] = {
    {"getText", &Query::getText},           {"getVarchar", &Query::getVarchar},
    {"getTimestamp", &Query::getTimestamp}, {"getDate", &Query::getDate},
    {"getTime", &Query::getTime},           {"getBlob", &Query::getBlob},
};

// Reading textGetters here relies on its being defined earlier in the same file. The entries are
// copied by hand, so a seventh getter needs its own line: with textGetterCount at 7 this array has
// 8 slots, and 7 initialisers would leave the last one with a null name and a null get.
const TextGetter textGettersAndAsString[textGetterCount + 1] = {
    textGetters[0],
    textGetters[1],
    textGetters[2],
    textGetters[3],
    textGetters[4],
    textGetters[5],
    {"asString", &Query::asString},
};

// The operations return different types, so each is wrapped in a captureless lambda, which
// converts to the plain function pointer in call. An entry missing from the 22 would still compile
// but leave a null call at the end.
const IndexOperation indexOperations[indexOperationCount] = {
    {"columnType", [](Query& q, int i) { (void)q.columnType(i); }},
    {"quoteFor", [](Query& q, int i) { (void)q.quoteFor(i); }},
    {"isNumeric", [](Query& q, int i) { (void)q.isNumeric(i); }},
    {"displaySize", [](Query& q, int i) { (void)q.displaySize(i); }},
    {"columnName", [](Query& q, int i) { (void)q.columnName(i); }},
    {"columnLabel", [](Query& q, int i) { (void)q.columnLabel(i); }},
    {"getText", [](Query& q, int i) { (void)q.getText(i); }},
    {"getVarchar", [](Query& q, int i) { (void)q.getVarchar(i); }},
    {"getShort", [](Query& q, int i) { (void)q.getShort(i); }},
    {"getLong", [](Query& q, int i) { (void)q.getLong(i); }},
    {"getInt64", [](Query& q, int i) { (void)q.getInt64(i); }},
    {"getFloat", [](Query& q, int i) { (void)q.getFloat(i); }},
    {"getDouble", [](Query& q, int i) { (void)q.getDouble(i); }},
    {"getTimestamp", [](Query& q, int i) { (void)q.getTimestamp(i); }},
    {"getDate", [](Query& q, int i) { (void)q.getDate(i); }},
    {"getTime", [](Query& q, int i) { (void)q.getTime(i); }},
    {"getBlob", [](Query& q, int i) { (void)q.getBlob(i); }},
    {"getArray", [](Query& q, int i) { (void)q.getArray(i); }},
    {"asString", [](Query& q, int i) { (void)q.asString(i); }},
    {"isNull", [](Query& q, int i) { (void)q.isNull(i); }},
    {"text", [](Query& q, int i) { (void)q.text(i); }},
    {"getBoolean", [](Query& q, int i) { (void)q.getBoolean(i); }},
};

}  // namespace support
