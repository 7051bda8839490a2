// The library's typed reader: each column read with get<T> in its natural C++
// type, and the same sums of the values that the SOCI peer's typed reader
// takes, so that both consume every value.
#pragma once

#include <fbquery/query.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

/// What a typed reader adds up: text lengths, integers (and the fields of
/// dates and times), floating values.
struct TypedSums {
    std::size_t chars = 0;
    std::int64_t integers = 0;
    double reals = 0.0;
};

/// A column's natural type: text as std::string, integers at their width,
/// NUMERIC and DECIMAL as Decimal, floating values as themselves, dates and
/// times as the value types.
enum class Natural { String, Int16, Int32, Int64, Decimal, Float, Double, Date, Time, Timestamp };

/// The natural type of each column of the executed statement.
std::vector<Natural> naturalTypes(fbquery::Query& query);

/// Reads every column of the fetched row as its natural type and adds it up.
inline void readTypedRow(fbquery::Query& query, const std::vector<Natural>& types, TypedSums& sums)
{
    using namespace fbquery;
    const int columns = static_cast<int>(types.size());
    for (int i = 0; i < columns; ++i) {
        switch (types[static_cast<std::size_t>(i)]) {
        case Natural::String:
            if (const std::optional<std::string> text = query.get<std::string>(i)) {
                sums.chars += text->size();
            }
            break;
        case Natural::Int16: sums.integers += query.get<std::int16_t>(i).value_or(0); break;
        case Natural::Int32: sums.integers += query.get<std::int32_t>(i).value_or(0); break;
        case Natural::Int64: sums.integers += query.get<std::int64_t>(i).value_or(0); break;
        case Natural::Decimal:
            if (const std::optional<Decimal> decimal = query.get<Decimal>(i)) {
                sums.integers += decimal->units + decimal->scale;
            }
            break;
        case Natural::Float: sums.reals += query.get<float>(i).value_or(0.0f); break;
        case Natural::Double: sums.reals += query.get<double>(i).value_or(0.0); break;
        case Natural::Date:
            if (const std::optional<Date> date = query.get<Date>(i)) {
                sums.integers += date->year + date->month + date->day;
            }
            break;
        case Natural::Time:
            if (const std::optional<Time> time = query.get<Time>(i)) {
                sums.integers += time->hour + time->minute + time->second;
            }
            break;
        case Natural::Timestamp:
            if (const std::optional<Timestamp> stamp = query.get<Timestamp>(i)) {
                sums.integers += stamp->date.year + stamp->date.month + stamp->date.day
                                 + stamp->time.hour + stamp->time.minute + stamp->time.second;
            }
            break;
        }
    }
}

/// The typed reader's values, written as text() writes them, for comparing
/// with text(): false with a reason at the first that differs, in the first
/// `rows` rows.
bool typedMatchesText(fbquery::Query& query, long rows, std::string& error);

}  // namespace bench
