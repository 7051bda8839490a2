// The typed reader's column types, and its check against text().
#include "typed_row.h"

#include <charconv>

namespace bench {

namespace {

// Without a precision argument std::to_chars gives the fewest digits that read back to the same
// value of Number. As a float, 0.1f gives 0.1; widened to double first, it would give
// 0.10000000149011612.
template <typename Number>
std::string shortest(Number value)
{
    // The longest shortest form of a double has 24 characters, so the end pointer is used without
    // testing the error code.
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

/// get<T> of the column written as text() writes it; std::nullopt for NULL.
std::optional<std::string> typedText(fbquery::Query& query, int i, Natural type)
{
    using namespace fbquery;
    const auto shown = [](const auto& value) -> std::optional<std::string> {
        if (!value) {
            return std::nullopt;
        }
        // The branch not taken is discarded for each type, so toText() need not accept numbers.
        // Within the arithmetic branch both sides of ?: are compiled, and both yield std::string.
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(*value)>>) {
            return std::is_integral_v<std::decay_t<decltype(*value)>> ? std::to_string(*value)
                                                                      : shortest(*value);
        } else {
            return toText(*value);
        }
    };
    switch (type) {
    case Natural::String: return query.get<std::string>(i);
    case Natural::Int16: return shown(query.get<std::int16_t>(i));
    case Natural::Int32: return shown(query.get<std::int32_t>(i));
    case Natural::Int64: return shown(query.get<std::int64_t>(i));
    case Natural::Decimal: return shown(query.get<Decimal>(i));
    case Natural::Float: return shown(query.get<float>(i));
    case Natural::Double: return shown(query.get<double>(i));
    case Natural::Date: return shown(query.get<Date>(i));
    case Natural::Time: return shown(query.get<Time>(i));
    case Natural::Timestamp: return shown(query.get<Timestamp>(i));
    }
    // The switch names each enumerator and has no default; this return is reached only for a value
    // outside them.
    return std::nullopt;
}

}  // namespace

std::vector<Natural> naturalTypes(fbquery::Query& query)
{
    using fbquery::ColumnType;
    std::vector<Natural> types;
    for (int i = 0; i < query.columnCount(); ++i) {
        const bool scaled = query.columnScale(i) > 0;
        // Each case pushes exactly one entry, so types[i] stays the type of column i. Scale
        // matters only for the integer types: a Long with scale 2 becomes Decimal, with scale 0
        // Int32.
        switch (query.columnType(i)) {
        case ColumnType::Short: types.push_back(scaled ? Natural::Decimal : Natural::Int16); break;
        case ColumnType::Long: types.push_back(scaled ? Natural::Decimal : Natural::Int32); break;
        case ColumnType::Int64: types.push_back(scaled ? Natural::Decimal : Natural::Int64); break;
        case ColumnType::Float: types.push_back(Natural::Float); break;
        case ColumnType::Double: types.push_back(Natural::Double); break;
        case ColumnType::Date: types.push_back(Natural::Date); break;
        case ColumnType::Time: types.push_back(Natural::Time); break;
        case ColumnType::Timestamp: types.push_back(Natural::Timestamp); break;
        case ColumnType::Text:
        case ColumnType::Varchar:
        case ColumnType::Blob:
        case ColumnType::Array:
        case ColumnType::Unknown: types.push_back(Natural::String); break;
        }
    }
    return types;
}

bool typedMatchesText(fbquery::Query& query, long rows, std::string& error)
{
    const std::vector<Natural> types = naturalTypes(query);
    // The row limit is tested before fetch(), so with rows = 2 no third row is consumed.
    for (long row = 0; row < rows && query.fetch(); ++row) {
        for (int i = 0; i < query.columnCount(); ++i) {
            const std::optional<std::string> typed = typedText(query, i, types[i]);
            const std::optional<std::string> text = query.text(i);
            // Two nullopts compare equal and a nullopt differs from an empty string, so NULL on
            // one side only counts as a difference.
            if (typed != text) {
                error = "row " + std::to_string(row) + " column " + query.columnName(i)
                        + ": get<T> gives '" + typed.value_or("NULL") + "' but text() '"
                        + text.value_or("NULL") + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace bench
