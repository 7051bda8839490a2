// The rows every insert loop writes: five columns derived from the row number,
// so that neighbouring rows differ in length and digits.
#pragma once

#include <charconv>
#include <ctime>
#include <string_view>

namespace bench {

/// Rows per insert pass: FBQUERY_BENCH_INSERT_ROWS, 100000 when unset.
long insertRows();

inline constexpr const char* insertTableDdl
    = "recreate table BENCH_INSERT (C_ID integer, C_NAME varchar(40), C_AMOUNT numeric(15,2),"
      " C_DAY date, C_RATIO double precision)";

/// The second table of the alternating case: the detail rows beside the
/// header rows in BENCH_INSERT, with the same columns.
inline constexpr const char* detailTableDdl
    = "recreate table BENCH_INSERT_DETAIL (C_ID integer, C_NAME varchar(40),"
      " C_AMOUNT numeric(15,2), C_DAY date, C_RATIO double precision)";

inline constexpr const char* insertSql = "insert into BENCH_INSERT values (?, ?, ?, ?, ?)";
inline constexpr const char* detailInsertSql
    = "insert into BENCH_INSERT_DETAIL values (?, ?, ?, ?, ?)";

/// What every loop must have stored, over both tables; compared after every
/// pass. The doubles are summed as integers of millionths: a sum of doubles
/// depends on the order of the rows, which the two tables change.
inline constexpr const char* insertSummarySql
    = "select count(*), sum(C_ID), sum(char_length(C_NAME)), sum(C_AMOUNT), min(C_DAY),"
      " max(C_DAY), sum(cast(C_RATIO * 1000000 as bigint)) from (select * from BENCH_INSERT"
      " union all select * from BENCH_INSERT_DETAIL)";

struct InsertRow {
    int id = 0;
    char name[40]{};
    unsigned short nameLength = 0;
    long long cents = 0;  // C_AMOUNT times 100
    std::tm day{};
    double ratio = 0;
};

/// "YYYY-MM-DD" of a day between the years 1000 and 9999.
inline std::string_view isoDay(const std::tm& day, char (&out)[10])
{
    const auto digit = [](int value) { return static_cast<char>('0' + value); };
    const int year = day.tm_year + 1900;
    const int month = day.tm_mon + 1;
    out[0] = digit(year / 1000);
    out[1] = digit(year / 100 % 10);
    out[2] = digit(year / 10 % 10);
    out[3] = digit(year % 10);
    out[4] = '-';
    out[5] = digit(month / 10);
    out[6] = digit(month % 10);
    out[7] = '-';
    out[8] = digit(day.tm_mday / 10);
    out[9] = digit(day.tm_mday % 10);
    return std::string_view(out, sizeof out);
}

inline void makeInsertRow(long i, InsertRow& row)
{
    row.id = static_cast<int>(i);
    constexpr char prefix[] = "name ";
    char* out = row.name;
    for (const char c : prefix) {
        if (c != '\0') {
            *out++ = c;
        }
    }
    out = std::to_chars(out, row.name + sizeof row.name, i).ptr;
    *out++ = ' ';
    out = std::to_chars(out, row.name + sizeof row.name, i * 7919 % 100003).ptr;
    row.nameLength = static_cast<unsigned short>(out - row.name);
    row.cents = i * 125 + i % 100;
    row.day = std::tm{};
    row.day.tm_year = 50 + static_cast<int>(i % 70);
    row.day.tm_mon = static_cast<int>(i % 12);
    row.day.tm_mday = 1 + static_cast<int>(i % 28);
    row.ratio = static_cast<double>(i) / 7.0;
}

}  // namespace bench
