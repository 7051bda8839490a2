// docs/reading.md: one row read three ways, asString, text and the getter of
// the column's kind, side by side.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

/// The column's value through the getter of its kind, as text.
std::string getterText(fbquery::Query& query, int index)
{
    // The getter has to match the column's kind, so the kind is asked first. Each result becomes a
    // plain string, which leaves no way to show NULL.
    switch (query.columnType(index)) {
    case fbquery::ColumnType::Short: return std::to_string(query.getShort(index));
    case fbquery::ColumnType::Long: return std::to_string(query.getLong(index));
    case fbquery::ColumnType::Int64: return std::to_string(query.getInt64(index));
    // std::to_string writes six decimals, so 1.5 comes out as 1.500000 and may differ from the
    // other two readings.
    case fbquery::ColumnType::Float: return std::to_string(query.getFloat(index));
    case fbquery::ColumnType::Double: return std::to_string(query.getDouble(index));
    case fbquery::ColumnType::Timestamp: return query.getTimestamp(index);
    case fbquery::ColumnType::Date: return query.getDate(index);
    case fbquery::ColumnType::Time: return query.getTime(index);
    case fbquery::ColumnType::Blob: return query.getBlob(index);
    case fbquery::ColumnType::Text: return query.getText(index);
    case fbquery::ColumnType::Varchar: return query.getVarchar(index);
    case fbquery::ColumnType::Array:
    case fbquery::ColumnType::Unknown: break;
    }
    // A BOOLEAN column such as IS_FIRST has no case of its own above and ends up here.
    return query.getBoolean(index) ? "true" : "false";
}

}  // namespace

// Fetches a single row and prints each column through the three ways of reading, so that their
// differences show side by side.
int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        return 1;
    }
    {
        fbquery::Query query{};
        // [row]
        if (query.init(db.statusVector, db)
            || query.execute("select V1, V2, nullif(V2, -5) as NO_V2, V4, V5, V7, V15, V11, V12,"
                             " V13, V17, V0 = 'first row' as IS_FIRST from VESK")
            || !query.fetch()) {
            return 1;
        }
        std::printf("column | asString | text | getter\n");
        for (int i = 0; i < query.columnCount(); ++i) {
            // The optional keeps NULL apart from an empty string. NO_V2 shows it: nullif(V2, -5)
            // is NULL when V2 is -5, and this reading prints NULL.
            const std::optional<std::string> text = query.text(i);
            // asString() throws for an Unknown column; without this test the exception would leave
            // main() before disconnect().
            const std::string asString = query.columnType(i) == fbquery::ColumnType::Unknown
                                             ? "(throws)"
                                             : query.asString(i);
            std::printf("%s | %s | %s | %s\n", query.columnLabel(i).c_str(), asString.c_str(),
                        text ? text->c_str() : "NULL", getterText(query, i).c_str());
        }
        // [row]
    }
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
