// The rows every insert loop writes: five columns derived from the row number,
// so that neighbouring rows differ in length and digits.
#pragma once

#include <charconv>
#include <ctime>

namespace bench {

/// Rows per insert pass: FBQUERY_BENCH_INSERT_ROWS, 100000 when unset.
long insertRows();

inline constexpr const char* insertTableDdl
    = "recreate table BENCH_INSERT (C_ID integer, C_NAME varchar(40), C_AMOUNT numeric(15,2),"
      " C_DAY date, C_RATIO double precision)";

inline constexpr const char* insertSql = "insert into BENCH_INSERT values (?, ?, ?, ?, ?)";

/// What every loop must have stored; compared after every pass.
inline constexpr const char* insertSummarySql
    = "select count(*), sum(C_ID), sum(char_length(C_NAME)), sum(C_AMOUNT), min(C_DAY),"
      " max(C_DAY), sum(C_RATIO) from BENCH_INSERT";

struct InsertRow {
    int id = 0;
    char name[40]{};
    unsigned short nameLength = 0;
    long long cents = 0;  // C_AMOUNT times 100
    std::tm day{};
    double ratio = 0;
};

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
