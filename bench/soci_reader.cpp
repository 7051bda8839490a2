// The SOCI peer's read loop: bindings made once, text written per row.
#include "soci_reader.h"

#include "soci_text.h"

namespace bench {

namespace {

/// Appends ` key="value"`; false when the value cannot be quoted.
bool appendQuoted(std::string& text, const char* key, const std::string& value)
{
    if (value.find('"') != std::string::npos) {
        return false;
    }
    // Only the first pair goes without a leading space, so two calls give service="a" user="b".
    text += std::string(text.empty() ? "" : " ") + key + "=\"" + value + "\"";
    return true;
}

// The fixture's column order (bench/fixture.cpp), which the bindings follow.
constexpr SociValue columnValues[SociReader::maxColumns]
    = {SociValue::Text,   SociValue::Text,      SociValue::Integer, SociValue::Integer,
       SociValue::Scaled, SociValue::Scaled,    SociValue::Scaled,  SociValue::Double,
       SociValue::Scaled, SociValue::Scaled,    SociValue::Text,    SociValue::Date,
       SociValue::Time,   SociValue::Timestamp, SociValue::Integer, SociValue::Float,
       SociValue::Double, SociValue::Text};

}  // namespace

bool sociConnectString(const FixtureLogin& login, std::string& text)
{
    text.clear();
    // Stops at the first value that cannot be quoted, which leaves the earlier pairs in text;
    // callers should use text only after true. An empty password is left out altogether.
    return appendQuoted(text, "service", login.path) && appendQuoted(text, "user", login.user)
           && (login.password.empty() || appendQuoted(text, "password", login.password));
}

// There is no range check: i must lie between 0 and maxColumns - 1. The plain table lacks only the
// last column, so the same indexes serve both tables.
SociValue SociReader::valueOf(int i) { return columnValues[i]; }

// The bindings refer to the members of values_ and indicators_ in place, so a reader must not be
// moved after construction. The into() calls are matched to the selected columns by position, and
// their order must follow the table's.
SociReader::SociReader(soci::session& session, Table table)
    : columns_(table == Table::Blob ? maxColumns : maxColumns - 1)
{
    Values& v = values_;
    auto& ind = indicators_;
    soci::details::prepare_temp_type prepared = (session.prepare << selectAll(table));
    prepared, soci::into(v.varchar40, ind[0]), soci::into(v.char10, ind[1]),
        soci::into(v.smallint, ind[2]), soci::into(v.integer, ind[3]), soci::into(v.num9_2, ind[4]),
        soci::into(v.num18_4, ind[5]), soci::into(v.num4_1, ind[6]), soci::into(v.double1, ind[7]),
        soci::into(v.num15_2, ind[8]), soci::into(v.dec9_3, ind[9]),
        soci::into(v.varchar20, ind[10]), soci::into(v.date, ind[11]), soci::into(v.time, ind[12]),
        soci::into(v.timestamp, ind[13]), soci::into(v.bigint, ind[14]),
        soci::into(v.floatValue, ind[15]), soci::into(v.double2, ind[16]);
    // The blob is the last column, so adding its binding conditionally shifts no other index.
    if (table == Table::Blob) {
        prepared, soci::into(v.blob, ind[17]);
    }
    // Built last, because the statement takes the bindings collected in prepared up to this point.
    statement_ = std::make_unique<soci::statement>(prepared);
}

bool SociReader::execute(std::string& error)
{
    try {
        // Passing false executes without reading a row into the variables, so the first fetch()
        // delivers the first row. With true, that row would already be consumed here.
        statement_->execute(false);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool SociReader::fetch(Rows rows)
{
    try {
        if (!statement_->fetch()) {
            return false;
        }
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    if (rows == Rows::Text) {
        writeRow();
    }
    return true;
}

void SociReader::addValues(TypedSums& sums) const
{
    const Values& v = values_;
    const auto given
        = [this](int i) { return indicators_[static_cast<std::size_t>(i)] != soci::i_null; };
    const auto addDate
        = [&](const std::tm& t) { sums.integers += t.tm_year + t.tm_mon + t.tm_mday; };
    const auto addTime
        = [&](const std::tm& t) { sums.integers += t.tm_hour + t.tm_min + t.tm_sec; };
    sums.chars += (given(0) ? v.varchar40.size() : 0) + (given(1) ? v.char10.size() : 0)
                  + (given(10) ? v.varchar20.size() : 0);
    sums.integers
        += (given(2) ? v.smallint : 0) + (given(3) ? v.integer : 0) + (given(14) ? v.bigint : 0);
    const auto addReal = [&](int i, double number) { sums.reals += given(i) ? number : 0.0; };
    addReal(4, v.num9_2);
    addReal(5, v.num18_4);
    addReal(6, v.num4_1);
    addReal(7, v.double1);
    addReal(8, v.num15_2);
    addReal(9, v.dec9_3);
    addReal(15, v.floatValue);
    addReal(16, v.double2);
    if (given(11)) {
        addDate(v.date);
    }
    if (given(12)) {
        addTime(v.time);
    }
    if (given(13)) {
        addDate(v.timestamp);
        addTime(v.timestamp);
    }
    if (columns_ == maxColumns && given(17)) {
        sums.chars += v.blob.value.size();
    }
}

void SociReader::writeRow()
{
    using namespace soci_text;
    const Values& v = values_;
    // Clearing every text first makes NULL columns come out empty, since put skips them. It also
    // removes the previous row's text, which the append functions would otherwise extend.
    for (std::string& t : texts_) {
        t.clear();
    }
    auto put = [this](int i, auto&& write) {
        // The indicator is tested before the variable is read, because for a NULL the variable
        // need not hold anything from this row.
        if (indicators_[static_cast<std::size_t>(i)] != soci::i_null) {
            write(texts_[static_cast<std::size_t>(i)]);
        }
    };
    put(0, [&](std::string& t) { t.assign(v.varchar40); });
    put(1, [&](std::string& t) { t.assign(v.char10); });
    put(2, [&](std::string& t) { appendNumber(t, v.smallint); });
    put(3, [&](std::string& t) { appendNumber(t, v.integer); });
    put(4, [&](std::string& t) { appendNumber(t, v.num9_2); });
    put(5, [&](std::string& t) { appendNumber(t, v.num18_4); });
    put(6, [&](std::string& t) { appendNumber(t, v.num4_1); });
    put(7, [&](std::string& t) { appendNumber(t, v.double1); });
    put(8, [&](std::string& t) { appendNumber(t, v.num15_2); });
    put(9, [&](std::string& t) { appendNumber(t, v.dec9_3); });
    put(10, [&](std::string& t) { t.assign(v.varchar20); });
    put(11, [&](std::string& t) { appendDate(t, v.date); });
    put(12, [&](std::string& t) { appendTime(t, v.time); });
    put(13, [&](std::string& t) { appendTimestamp(t, v.timestamp); });
    put(14, [&](std::string& t) { appendNumber(t, v.bigint); });
    // The column's own precision: the shortest text of the float it holds.
    put(15, [&](std::string& t) { appendNumber(t, static_cast<float>(v.floatValue)); });
    put(16, [&](std::string& t) { appendNumber(t, v.double2); });
    // For the plain table columns_ is 17, so index 17 has no binding and its text stays empty.
    if (columns_ == maxColumns) {
        put(17, [&](std::string& t) { t.assign(v.blob.value); });
    }
}

}  // namespace bench
