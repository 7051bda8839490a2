// Date, Time, Timestamp and Decimal on their own: comparison, their ISO text
// both ways, and std::chrono time points over Firebird's whole range, against
// the client's own date encoder.
#include "client_faults.h"
#include "row_names.h"

#include <fbquery/parameter.h>
#include <fbquery/values.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace {

namespace faults = fbtest::faults;
using std::chrono::hours;
using std::chrono::microseconds;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// ---------------------------------------------------------------------------
// Comparison

TEST(ValueOrder, DatesTimesAndTimestampsCompareAsTheCalendarOrdersThem)
{
    EXPECT_EQ((Date{2024, 2, 29}), (Date{2024, 2, 29}));
    // In these pairs the earlier date has the larger lower fields, 12-31 against 01-01, so a
    // comparison that did not start with the year, then the month, would fail.
    EXPECT_LT((Date{2023, 12, 31}), (Date{2024, 1, 1}));
    EXPECT_LT((Date{2024, 1, 31}), (Date{2024, 2, 1}));
    EXPECT_LT((Date{2024, 2, 1}), (Date{2024, 2, 2}));
    EXPECT_NE((Date{2024, 2, 1}), (Date{2024, 2, 2}));
    EXPECT_GT((Date{9999, 12, 31}), (Date{1, 1, 1}));
    EXPECT_LE((Date{1, 1, 1}), (Date{1, 1, 1}));
    EXPECT_GE((Date{1, 1, 2}), (Date{1, 1, 1}));

    EXPECT_EQ((Time{23, 59, 59, 9999}), (Time{23, 59, 59, 9999}));
    // The same check for times: 13:59:59.9999 has larger minutes, seconds and fractions than
    // 14:00, yet comes first.
    EXPECT_LT((Time{13, 59, 59, 9999}), (Time{14, 0, 0, 0}));
    EXPECT_LT((Time{14, 4, 59, 0}), (Time{14, 5, 0, 0}));
    EXPECT_LT((Time{14, 5, 8, 9999}), (Time{14, 5, 9, 0}));
    EXPECT_LT((Time{14, 5, 9, 0}), (Time{14, 5, 9, 1}));

    // The evening has the later time of day but the earlier date, so the date has to decide before
    // the time is looked at.
    const Timestamp evening{{2024, 2, 28}, {23, 59, 59, 9999}};
    const Timestamp midnight{{2024, 2, 29}, {0, 0, 0, 0}};
    EXPECT_LT(evening, midnight);
    EXPECT_FALSE(midnight < evening);
    EXPECT_LT(midnight, (Timestamp{{2024, 2, 29}, {0, 0, 0, 1}}));
    EXPECT_EQ(midnight, (Timestamp{{2024, 2, 29}, {}}));
}

// Decimal{units, scale} stands for units / 10^scale, so {100, 2} is 1.00 and equals {1, 0}.
// Equality is thus weaker than having the same fields, which the round trip further down takes
// into account.
TEST(ValueOrder, DecimalsCompareByValueWhateverTheirScales)
{
    EXPECT_EQ((Decimal{10, 1}), (Decimal{1, 0}));
    EXPECT_EQ((Decimal{100, 2}), (Decimal{1, 0}));
    EXPECT_EQ((Decimal{0, 4}), (Decimal{0, 0}));
    EXPECT_EQ((Decimal{-50, 2}), (Decimal{-5, 1}));
    EXPECT_NE((Decimal{1, 1}), (Decimal{1, 0}));
    EXPECT_LT((Decimal{999, 3}), (Decimal{1, 0}));
    // Below zero the order of magnitudes turns round: -1 is less than -0.999.
    EXPECT_LT((Decimal{-1, 0}), (Decimal{-999, 3}));
    EXPECT_LT((Decimal{-1, 18}), (Decimal{0, 0}));
    EXPECT_LT((Decimal{0, 0}), (Decimal{1, 18}));
    // Scales far apart: the products no longer fit 64 bits, or any fixed width.
    EXPECT_LT((Decimal{int64Max, 18}), (Decimal{10, 0}));
    // At scale 18 the highest units come to about 9.22, and at scale 0 to about 9.22e18. Bringing
    // both to one scale would need a factor of 10^18, far past 64 bits.
    EXPECT_GT((Decimal{int64Max, 0}), (Decimal{int64Max, 18}));
    EXPECT_LT((Decimal{int64Min, 0}), (Decimal{int64Min, 18}));
    EXPECT_LT((Decimal{1, 1000}), (Decimal{1, 999}));
    EXPECT_EQ((Decimal{int64Min, 3}), (Decimal{int64Min, 3}));
    EXPECT_GT((Decimal{1, 0}), (Decimal{int64Max, 30}));
}

// ---------------------------------------------------------------------------
// ISO text

TEST(ValueText, IsTheTextThatQueryTextWrites)
{
    EXPECT_EQ(toText(Date{1, 1, 1}), "0001-01-01");
    EXPECT_EQ(toText(Date{2024, 2, 29}), "2024-02-29");
    EXPECT_EQ(toText(Date{9999, 12, 31}), "9999-12-31");
    EXPECT_EQ(toText(Time{0, 0, 0, 0}), "00:00:00.0000");
    EXPECT_EQ(toText(Time{14, 5, 9, 1234}), "14:05:09.1234");
    EXPECT_EQ(toText(Time{23, 59, 59, 9999}), "23:59:59.9999");
    EXPECT_EQ(toText(Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}}), "9999-12-31 23:59:59.9999");
    EXPECT_EQ(toText(Decimal{1234, 2}), "12.34");
    // Scale is part of the text: the trailing zero stays, and a zero is put before the point when
    // the units have no more digits than the scale.
    EXPECT_EQ(toText(Decimal{10, 2}), "0.10");
    // The whole part of -5 / 100 is 0 and has no sign, so the minus must come from the units and
    // not from the whole part.
    EXPECT_EQ(toText(Decimal{-5, 2}), "-0.05");
    EXPECT_EQ(toText(Decimal{7, 0}), "7");
    EXPECT_EQ(toText(Decimal{int64Max, 4}), "922337203685477.5807");
    // The lowest units have no positive counterpart in 64 bits, so a conversion that simply
    // negates them would overflow.
    EXPECT_EQ(toText(Decimal{int64Min, 4}), "-922337203685477.5808");
    EXPECT_EQ(toText(Decimal{0, 3}), "0.000");
}

TEST(ValueText, ReadsBackToTheSameValue)
{
    for (const Date& date : {Date{1, 1, 1}, Date{1900, 2, 28}, Date{2000, 2, 29}, Date{2024, 2, 29},
                             Date{9999, 12, 31}}) {
        EXPECT_EQ(parseDate(toText(date)), date) << toText(date);
    }
    for (const Time& time : {Time{0, 0, 0, 0}, Time{12, 34, 56, 7}, Time{23, 59, 59, 9999}}) {
        EXPECT_EQ(parseTime(toText(time)), time) << toText(time);
    }
    for (const Timestamp& stamp :
         {Timestamp{{1, 1, 1}, {0, 0, 0, 0}}, Timestamp{{2024, 2, 29}, {13, 5, 9, 10}},
          Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}}}) {
        EXPECT_EQ(parseTimestamp(toText(stamp)), stamp) << toText(stamp);
    }
    for (const Decimal& decimal :
         {Decimal{0, 0}, Decimal{10, 2}, Decimal{-5, 2}, Decimal{int64Max, 4}, Decimal{int64Min, 4},
          Decimal{int64Max, 0}, Decimal{int64Min, 18}, Decimal{1, 18}}) {
        // "0.10" has to come back as {10, 2}; {1, 1} would compare equal, which is why the fields
        // are checked one by one below.
        const std::optional<Decimal> read = parseDecimal(toText(decimal));
        ASSERT_TRUE(read.has_value()) << toText(decimal);
        // The same units and scale, not only the same value.
        EXPECT_EQ(read->units, decimal.units) << toText(decimal);
        EXPECT_EQ(read->scale, decimal.scale) << toText(decimal);
    }
}

// The digits after the point are filled up with zeros on the right to four places: .5 is 5000
// ten-thousandths and not 5, .12 is 1200. Without a point the fraction is 0.
TEST(ValueText, ShorterFractionsOfASecondReadAsTenThousandths)
{
    EXPECT_EQ(parseTime("14:05:09"), (Time{14, 5, 9, 0}));
    EXPECT_EQ(parseTime("14:05:09.5"), (Time{14, 5, 9, 5000}));
    EXPECT_EQ(parseTime("14:05:09.12"), (Time{14, 5, 9, 1200}));
    EXPECT_EQ(parseTimestamp("2024-02-29 14:05:09.123"),
              (Timestamp{{2024, 2, 29}, {14, 5, 9, 1230}}));
}

TEST(ValueText, RefusesTextThatIsNoSuchValue)
{
    // Two sorts of refusal: days the calendar lacks, such as 29 February 2023 or any day of year
    // 0, and real days in another shape, with a short field, a trailing space or slashes.
    for (const char* text : {"", "2023-02-29", "2024-13-01", "2024-00-10", "0000-01-01", "24-02-29",
                             "2024-2-29", "2024-02-29 ", "2024/02/29"}) {
        EXPECT_FALSE(parseDate(text).has_value()) << '"' << text << '"';
    }
    // A fraction needs one to four digits, so a bare point and a fifth digit are both refused, the
    // latter without rounding.
    for (const char* text : {"", "24:00:00", "12:60:00", "12:00:60", "12:00:00.", "12:00:00.12345",
                             "12:00", "1:00:00"}) {
        EXPECT_FALSE(parseTime(text).has_value()) << '"' << text << '"';
    }
    for (const char* text : {"2024-02-29", "2024-02-29T12:00:00", "2024-02-29  12:00:00"}) {
        EXPECT_FALSE(parseTimestamp(text).has_value()) << '"' << text << '"';
    }
    // Digits are needed on both sides of a point, and the units must fit 64 bits with trailing
    // zeros counted: 922337203685477.58080 would be 92233720368547758080 units.
    for (const char* text :
         {"", "-", ".5", "5.", "1.2.3", "+1", "1e5", " 1", "1 ", "--1", "9223372036854775808",
          "-9223372036854775809", "922337203685477.58080"}) {
        EXPECT_FALSE(parseDecimal(text).has_value()) << '"' << text << '"';
    }
    // The same digits without the minus are refused above, so the limit depends on the sign.
    EXPECT_EQ(parseDecimal("-9223372036854775808"), (Decimal{int64Min, 0}));
}

TEST(ValueText, RefusesToWriteAValueFirebirdCannotHold)
{
    EXPECT_THROW(toText(Date{2023, 2, 29}), std::invalid_argument);
    EXPECT_THROW(toText(Date{2024, 4, 31}), std::invalid_argument);
    EXPECT_THROW(toText(Date{0, 1, 1}), std::invalid_argument);
    EXPECT_THROW(toText(Date{2024, 0, 1}), std::invalid_argument);
    EXPECT_THROW(toText(Date{}), std::invalid_argument);
    // The first of January 10000 is a proper calendar day that only lies past the last year, hence
    // std::range_error where the impossible dates give std::invalid_argument.
    EXPECT_THROW(toText(Date{10000, 1, 1}), std::range_error);
    EXPECT_THROW(toText(Time{24, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(toText(Time{0, -1, 0, 0}), std::invalid_argument);
    EXPECT_THROW(toText(Time{0, 0, 0, 10000}), std::invalid_argument);
    EXPECT_THROW(toText(Timestamp{{2024, 2, 30}, {}}), std::invalid_argument);
    EXPECT_THROW(toText(Decimal{1, -1}), std::invalid_argument);
}

TEST(ValueText, AValueInitialisedDateSaysItHoldsNoDateYet)
{
    try {
        (void)toText(Date{});
        FAIL() << "Date{} was written as text";
    } catch (const std::invalid_argument& refused) {
        EXPECT_STREQ(refused.what(), "year 0, month 0, day 0 is not a date: a Date{} holds no date"
                                     " until its year, month and day are given");
    }
    // A Timestamp{} contains a Date{}, so it is refused as soon as the parameter is constructed.
    EXPECT_THROW(Parameter(Timestamp{}), std::invalid_argument);
}

// Streaming does not throw where toText would, so a failure message can print a bad value. Only
// the bad part falls back to its fields: the valid date inside the Timestamp is still written as
// text.
TEST(ValueText, StreamsShowTheTextAndAnyOtherValueAsItsFields)
{
    std::ostringstream out;
    out << Date{2024, 2, 29} << ' ' << Time{1, 2, 3, 4} << ' ' << Decimal{-5, 2} << ' '
        << Date{2023, 2, 29} << ' ' << Timestamp{{2024, 2, 29}, {25, 0, 0, 0}};
    EXPECT_EQ(out.str(), "2024-02-29 01:02:03.0004 -0.05 Date{2023, 2, 29} "
                         "Timestamp{2024-02-29, Time{25, 0, 0, 0}}");
}

// ---------------------------------------------------------------------------
// Time points

/// Days from 1970-01-01 as the client's own encoder counts them.
std::int64_t clientDays(const Date& date)
{
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so 0001-01-01 goes in as year -1899, month
    // 0.
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    ISC_DATE encoded = 0;
    isc_encode_sql_date(&fields, &encoded);
    // An ISC_DATE counts days from 17 November 1858, and 40587 is the count for 1970-01-01.
    // Earlier dates come out negative: 0001-01-01 gives -719162.
    return static_cast<std::int64_t>(encoded) - 40587;
}

/// The day after, by the calendar's own rules.
Date nextDay(Date date)
{
    // Century years are leap only when 400 divides them: 2000 is, 1900 is not.
    const bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The carry runs from day to month to year, so 9999-12-31 becomes year 10000, which is what
    // ends the loop in the test below.
    if (++date.day > lengths[date.month - 1]) {
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
    return date;
}

using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;

TEST(ValueTimePoints, EveryDayFromYearOneTo9999IsTheClientsDayAndReadsBack)
{
    const faults::Untracked untracked;
    int mismatches = 0;
    int days = 0;
    // Stops after ten mismatches, since one systematic error would otherwise report millions of
    // days.
    for (Date date{1, 1, 1}; date.year <= 9999 && mismatches < 10; ++days) {
        const TimePoint point = toTimePoint(date);
        // floor rounds towards the earlier day before 1970 as well, where a duration_cast would
        // round towards zero.
        const Days since1970 = std::chrono::floor<Days>(point.time_since_epoch());
        // A day passes when its number agrees with the client's, its time point is exactly
        // midnight, and both that midnight and the last microsecond before the next one read back
        // as the same date.
        if (since1970.count() != clientDays(date)
            || point.time_since_epoch() % hours(24) != hours(0) || toDate(point) != date
            || toDate(point + hours(24) - microseconds(1)) != date) {
            ADD_FAILURE() << "the time point of " << date;
            ++mismatches;
        }
        date = nextDay(date);
    }
    // Also shows that the walk reached its end: 9999 years of 365 days and 2424 leap days make
    // 3652059, and an early stop leaves fewer.
    EXPECT_EQ(days, 3652059) << "days from 0001-01-01 to 9999-12-31";
}

TEST(ValueTimePoints, TimestampsKeepTheirTenThousandthsBothWays)
{
    for (const Timestamp& stamp :
         {Timestamp{{1, 1, 1}, {0, 0, 0, 0}}, Timestamp{{1969, 12, 31}, {23, 59, 59, 9999}},
          Timestamp{{1970, 1, 1}, {0, 0, 0, 1}}, Timestamp{{2024, 2, 29}, {12, 30, 15, 5000}},
          Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}}}) {
        EXPECT_EQ(toTimestamp(toTimePoint(stamp)), stamp) << stamp;
    }
    // One second and 5 ten-thousandths: 1000000 + 5 * 100 microseconds.
    EXPECT_EQ(toTimePoint(Timestamp{{1970, 1, 1}, {0, 0, 1, 5}}).time_since_epoch(),
              microseconds(1000500));
    EXPECT_EQ(toTimePoint(Date{1969, 12, 31}).time_since_epoch(), -hours(24));
}

TEST(ValueTimePoints, InstantsBetweenTenThousandthsFallToTheOneBefore)
{
    const TimePoint epoch{};
    // A ten-thousandth is 100 microseconds, so 199 holds one whole unit and the other 99 are
    // dropped.
    EXPECT_EQ(toTimestamp(epoch + microseconds(199)), (Timestamp{{1970, 1, 1}, {0, 0, 0, 1}}));
    // One microsecond before the epoch belongs to the evening before; rounding towards zero would
    // wrongly give 1970-01-01.
    EXPECT_EQ(toTimestamp(epoch - microseconds(1)),
              (Timestamp{{1969, 12, 31}, {23, 59, 59, 9999}}));
    EXPECT_EQ(toDate(epoch - microseconds(1)), (Date{1969, 12, 31}));
    // The system clock's own unit, nanoseconds here.
    const std::chrono::system_clock::time_point fine{std::chrono::nanoseconds(150'099)};
    // 150099 nanoseconds are just over 150 microseconds, again one whole ten-thousandth.
    EXPECT_EQ(toTimestamp(fine), (Timestamp{{1970, 1, 1}, {0, 0, 0, 1}}));
    EXPECT_EQ(toDate(fine), (Date{1970, 1, 1}));
}

TEST(ValueTimePoints, RefuseInstantsOutsideFirebirdsDates)
{
    const TimePoint first = toTimePoint(Date{1, 1, 1});
    const TimePoint last = toTimePoint(Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}});
    EXPECT_THROW(toDate(first - microseconds(1)), std::range_error);
    EXPECT_THROW(toTimestamp(first - microseconds(1)), std::range_error);
    EXPECT_THROW(toTimestamp(last + microseconds(100)), std::range_error);
    // The last 99 microseconds still fall to 23:59:59.9999; one more reaches year 10000 and is
    // refused above.
    EXPECT_EQ(toTimestamp(last + microseconds(99)),
              (Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}}));
    // The extremes of the clock's own range must be refused too, and not wrap round into some
    // valid date.
    EXPECT_THROW(toTimestamp(TimePoint::max()), std::range_error);
    EXPECT_THROW(toDate(TimePoint::min()), std::range_error);
    EXPECT_THROW(toTimePoint(Date{2023, 2, 29}), std::invalid_argument);
    EXPECT_THROW(toTimePoint(Timestamp{{2024, 2, 29}, {0, 0, 60, 0}}), std::invalid_argument);
}

}  // namespace
