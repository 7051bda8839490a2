// SOCI's values against the raw loop's, kind by kind.
#include "soci_check.h"

#include "raw_cursor.h"
#include "soci_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace fbquery;

namespace bench {

namespace {

/// The numbers in a date or time text, in order ("1/2/1950" and "1950-02-01"
/// both give their day, month and year, in different orders).
std::vector<int> fieldsOf(const std::string& text)
{
    std::vector<int> out;
    int value = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (value >= 0) {
            out.push_back(value);
            value = -1;
        }
    }
    if (value >= 0) {
        out.push_back(value);
    }
    return out;
}

/// Day-first date fields (day, month, year, ...) against ISO ones (year, month, day, ...).
bool sameDateFields(const std::vector<int>& dayFirst, const std::vector<int>& iso,
                    std::size_t count)
{
    return dayFirst.size() == count && iso.size() == count && dayFirst[0] == iso[2]
           && dayFirst[1] == iso[1] && dayFirst[2] == iso[0]
           && std::equal(dayFirst.begin() + 3, dayFirst.end(), iso.begin() + 3);
}

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

/// Does SOCI's text say the raw loop's value? SOCI scales NUMERIC by one
/// division by the power of ten, the raw loop by one division per place, so
/// their doubles may differ in the last bit.
bool sameValue(SociValue kind, const std::string& raw, const std::string& soci)
{
    switch (kind) {
    case SociValue::Text:
    case SociValue::Integer: return raw == soci;
    case SociValue::Double: return number(raw) == number(soci);
    case SociValue::Float:
        return static_cast<float>(number(raw)) == std::strtof(soci.c_str(), nullptr);
    case SociValue::Scaled:
        return std::fabs(number(raw) - number(soci)) <= std::fabs(number(raw)) * 1e-15;
    case SociValue::Date: return sameDateFields(fieldsOf(raw), fieldsOf(soci), 3);
    case SociValue::Time: return fieldsOf(raw) == fieldsOf(soci);
    case SociValue::Timestamp: return sameDateFields(fieldsOf(raw), fieldsOf(soci), 6);
    }
    return false;
}

}  // namespace

bool sociReadsSameValues(Database& db, soci::session& session, Table table, std::string& error)
{
    RawCursor cursor(db);
    if (!cursor.open(selectAll(table))) {
        error = "raw cursor: " + cursor.error();
        return false;
    }
    SociReader reader(session, table);
    if (!reader.execute(error)) {
        return false;
    }
    if (reader.columns() != cursor.columns()) {
        error = "SOCI binds " + std::to_string(reader.columns()) + " columns of "
                + std::to_string(cursor.columns());
        return false;
    }
    for (long row = 0; row < 1000 && cursor.fetch() == 0; ++row) {
        if (!reader.fetch()) {
            error = "SOCI ended early: " + reader.error();
            return false;
        }
        for (int i = 0; i < cursor.columns(); ++i) {
            const std::string raw(cursor.text(i));
            if (!sameValue(SociReader::valueOf(i), raw, reader.text(i))) {
                error = "row " + std::to_string(row) + " column " + std::to_string(i) + ": raw '"
                        + raw + "' but SOCI '" + reader.text(i) + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace bench
