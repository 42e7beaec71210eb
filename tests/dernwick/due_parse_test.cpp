#include <gtest/gtest.h>

#include "dernwick/tasks.h"
#include "fixture.h"

using dernwick::_parse_due;

namespace {

const QDateTime MONDAY(QDate(2026, 12, 14), QTime(15, 30));

struct Case {
    const char* text;
    const char* expected;
};

TEST(DueParse, SpokenPhrasesOnAMonday) {
    const Case cases[] = {
        {"", ""},
        {"kal 3 baje", "2026-12-15T03:00:00"},
        {"Kal shaam 7 baje", "2026-12-15T19:00:00"},
        {"KAL SHAAM 7 BAJE", "2026-12-15T19:00:00"},
        {"kal shaam", "2026-12-15T21:00:00"},
        {"tomorrow 5 pm", "2026-12-15T17:00:00"},
        {"tmrw", "2026-12-15T09:00:00"},
        {"parso subah", "2026-12-16T09:00:00"},
        {"day after", "2026-12-16T09:00:00"},
        {"day after tomorrow", "2026-12-15T09:00:00"},  // "tomorrow" is tested first
        {"friday 10:30", "2026-12-18T10:30:00"},
        {"shukravar raat 9 baje", "2026-12-18T21:00:00"},
        {"kal friday", "2026-12-18T09:00:00"},
        {"monday", "2026-12-21T09:00:00"},
        {"somvar", "2026-12-21T09:00:00"},
        {"sunday ya monday", "2026-12-21T09:00:00"},
        {"ravivar", "2026-12-20T09:00:00"},
        {"tue", "2026-12-15T09:00:00"},
        {"aaj 10 baje", "2026-12-14T10:00:00"},
        {"12 am", "2026-12-14T00:00:00"},
        {"12 pm", "2026-12-14T12:00:00"},
        {"5 pm", "2026-12-14T17:00:00"},
        {"7:5 pm", "2026-12-14T19:00:00"},
        {"10:30 pm", "2026-12-14T22:30:00"},
        {"shaam 12 baje", "2026-12-14T00:00:00"},
        {"call mom", "2026-12-14T09:00:00"},
        {"   ", "2026-12-14T09:00:00"},
        {"2026-12-20", "2026-12-14T20:00:00"},
        {"123 baje", "2026-12-14T12:00:00"},
        {"25 baje", ""},
        {"10:75", ""},
        {"raat 23 baje", "2026-12-14T23:00:00"},
        {"\xe0\xa5\xad baje", "2026-12-14T07:00:00"},         // Devanagari seven
        {"kal \xe0\xa5\xa7\xe0\xa5\xa6:\xe0\xa5\xa9\xe0\xa5\xa6", "2026-12-15T10:30:00"},  // १०:३०
        // Digits beyond the BMP count by code point (two UTF-16 units each).
        {"\xf0\x9d\x9f\x95 baje", "2026-12-14T07:00:00"},                   // U+1D7D5, bold seven
        {"shaam \xf0\x9d\x9f\x95", "2026-12-14T19:00:00"},
        {"kal \xf0\x9d\x9f\x8f\xf0\x9d\x9f\x8e:\xf0\x9d\x9f\x91\xf0\x9d\x9f\x8e", "2026-12-15T10:30:00"},  // 𝟏𝟎:𝟑𝟎
        {"\xf0\x9d\x9f\x90\xf0\x9d\x9f\x93 baje", ""},                  // 𝟐𝟓
    };
    for (const Case& c : cases)
        EXPECT_EQ(_parse_due(QString::fromUtf8(c.text), MONDAY), QString::fromLatin1(c.expected)) << c.text;
}

TEST(DueParse, WeekdayOffsetsWrapFromEveryDay) {
    // From a Friday, "monday" is three days ahead and "friday" seven.
    const QDateTime friday(QDate(2026, 12, 18), QTime(8, 0));
    EXPECT_EQ(_parse_due(QStringLiteral("monday"), friday), QStringLiteral("2026-12-21T09:00:00"));
    EXPECT_EQ(_parse_due(QStringLiteral("fri"), friday), QStringLiteral("2026-12-25T09:00:00"));
    EXPECT_EQ(_parse_due(QStringLiteral("thursday"), friday), QStringLiteral("2026-12-24T09:00:00"));
    // Across a year's end.
    const QDateTime new_year_eve(QDate(2026, 12, 31), QTime(22, 0));
    EXPECT_EQ(_parse_due(QStringLiteral("kal subah 6"), new_year_eve), QStringLiteral("2027-01-01T06:00:00"));
}

class DueParseNow : public dernwick_test::TaskTest {};

TEST_F(DueParseNow, ReadsTheClockOnce) {
    EXPECT_EQ(_parse_due(QStringLiteral("kal 5pm")), QStringLiteral("2026-12-15T17:00:00"));
    EXPECT_EQ(_parse_due(QString()), QString());
}

}  // namespace
