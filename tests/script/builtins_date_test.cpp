// Date built-ins: round trips in local time and UTC, calendar rules, spans, comparisons and
// what the time-zone mode changes.
#include <cstdlib>
#include <ctime>

#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

class Dates : public MiscTest {
protected:
    void SetUp() override
    {
        MiscTest::SetUp();
        const char* tz = std::getenv("TZ");
        saved_tz_ = tz ? tz : "";
        had_tz_ = tz != nullptr;
        // Eastern time with its daylight-saving rule, spelled out so no zone files are needed.
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
    }
    void TearDown() override
    {
        if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        Date_SetUtc(false);
        MiscTest::TearDown();
    }
    double Create(int y, int mo, int d, int h, int mi, int s)
    {
        return Call("date_create_datetime", {y, mo, d, h, mi, s}).Num();
    }

    std::string saved_tz_;
    bool had_tz_ = false;
};

TEST_F(Dates, UnixEpochInUtcIsExactly25569)
{
    Call("date_set_timezone", {1});
    EXPECT_DOUBLE_EQ(Call("date_get_timezone").Num(), 1);
    EXPECT_EQ(Create(1970, 1, 1, 0, 0, 0), 25569.0);
    Call("date_set_timezone", {0});
    EXPECT_DOUBLE_EQ(Create(1970, 1, 1, 0, 0, 0), 25569.0 + 5.0 / 24.0);  // EST is UTC-5
}

TEST_F(Dates, FieldsRoundTripInBothModes)
{
    struct Case {
        int y, mo, d, h, mi, s;
    } cases[] = {{2024, 2, 29, 13, 45, 59}, {2023, 7, 4, 0, 0, 1}, {1999, 12, 31, 23, 59, 59}, {2038, 1, 19, 3, 14, 8}};
    for (int utc = 0; utc < 2; ++utc) {
        Call("date_set_timezone", {utc});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "utc " << utc << " " << c.y << "-" << c.mo << "-" << c.d);
            Val d = Create(c.y, c.mo, c.d, c.h, c.mi, c.s);
            EXPECT_DOUBLE_EQ(Call("date_get_year", {d}).Num(), c.y);
            EXPECT_DOUBLE_EQ(Call("date_get_month", {d}).Num(), c.mo);
            EXPECT_DOUBLE_EQ(Call("date_get_day", {d}).Num(), c.d);
            EXPECT_DOUBLE_EQ(Call("date_get_hour", {d}).Num(), c.h);
            EXPECT_DOUBLE_EQ(Call("date_get_minute", {d}).Num(), c.mi);
            EXPECT_DOUBLE_EQ(Call("date_get_second", {d}).Num(), c.s);
        }
    }
}

TEST_F(Dates, ModeChangesTheFieldsNotTheNumber)
{
    Call("date_set_timezone", {1});
    Val noon_utc = Create(2024, 1, 15, 12, 0, 0);
    EXPECT_DOUBLE_EQ(Call("date_get_hour", {noon_utc}).Num(), 12);
    Call("date_set_timezone", {0});
    EXPECT_DOUBLE_EQ(Call("date_get_hour", {noon_utc}).Num(), 7);
    // Summer time in local mode: UTC-4.
    Call("date_set_timezone", {1});
    Val july = Create(2024, 7, 15, 12, 0, 0);
    Call("date_set_timezone", {0});
    EXPECT_DOUBLE_EQ(Call("date_get_hour", {july}).Num(), 8);
}

TEST_F(Dates, CalendarRules)
{
    Call("date_set_timezone", {1});
    EXPECT_DOUBLE_EQ(Call("date_get_week", {Create(2024, 1, 7, 0, 0, 0)}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("date_get_week", {Create(2024, 1, 6, 0, 0, 0)}).Num(), 0);
    EXPECT_DOUBLE_EQ(Call("date_days_in_month", {Create(1900, 2, 10, 0, 0, 0)}).Num(), 28);
    EXPECT_DOUBLE_EQ(Call("date_days_in_month", {Create(2000, 2, 10, 0, 0, 0)}).Num(), 29);
    EXPECT_DOUBLE_EQ(Call("date_days_in_year", {Create(2100, 5, 1, 0, 0, 0)}).Num(), 365);
    EXPECT_DOUBLE_EQ(Call("date_leap_year", {Create(2000, 5, 1, 0, 0, 0)}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("date_get_weekday", {Create(2024, 3, 10, 0, 0, 0)}).Num(), 0);  // a Sunday
    EXPECT_DOUBLE_EQ(Call("date_get_day_of_year", {Create(2024, 3, 1, 0, 0, 0)}).Num(), 61);
    EXPECT_DOUBLE_EQ(Call("date_get_hour_of_year", {Create(2024, 1, 2, 5, 0, 0)}).Num(), 29);
    EXPECT_DOUBLE_EQ(Call("date_get_second_of_year", {Create(2024, 1, 1, 0, 1, 2)}).Num(), 62);
}

TEST_F(Dates, ValidityIgnoresTheMode)
{
    for (int utc = 0; utc < 2; ++utc) {
        Call("date_set_timezone", {utc});
        EXPECT_DOUBLE_EQ(Call("date_valid_datetime", {1969, 12, 31, 0, 0, 0}).Num(), 0);
        EXPECT_DOUBLE_EQ(Call("date_valid_datetime", {2023, 2, 29, 0, 0, 0}).Num(), 0);
        EXPECT_DOUBLE_EQ(Call("date_valid_datetime", {2024, 2, 29, 23, 59, 59}).Num(), 1);
        EXPECT_DOUBLE_EQ(Call("date_valid_datetime", {2024, 1, 1, 24, 0, 0}).Num(), 0);
    }
}

TEST_F(Dates, ArithmeticNormalisesThroughTheCalendar)
{
    Call("date_set_timezone", {1});
    Val jan31 = Create(2023, 1, 31, 10, 0, 0);
    EXPECT_DOUBLE_EQ(Call("date_inc_month", {jan31, 1}).Num(), Create(2023, 3, 3, 10, 0, 0));
    EXPECT_DOUBLE_EQ(Call("date_inc_week", {jan31, 2}).Num(), Create(2023, 2, 14, 10, 0, 0));
    EXPECT_DOUBLE_EQ(Call("date_inc_second", {jan31, 3600}).Num(), Create(2023, 1, 31, 11, 0, 0));
    EXPECT_DOUBLE_EQ(Call("date_date_of", {jan31}).Num(), Create(2023, 1, 31, 0, 0, 0));
    EXPECT_DOUBLE_EQ(Call("date_time_of", {jan31}).Num(), Create(1970, 1, 1, 10, 0, 0));
    EXPECT_DOUBLE_EQ(Call("date_inc_day", {Val(std::nan("")), 1}).Num(), -1);
}

TEST_F(Dates, SpansAndComparisons)
{
    EXPECT_NEAR(Call("date_month_span", {100.0, 130.4375}).Num(), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(Call("date_hour_span", {10.5, 10.0}).Num(), 12);
    EXPECT_DOUBLE_EQ(Call("date_compare_datetime", {2.0, 1.0}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("date_compare_datetime", {Val(std::nan("")), 1.0}).Num(), -1);
    Call("date_set_timezone", {1});
    Val morning = Create(2024, 5, 1, 8, 0, 0);
    Val evening = Create(2024, 5, 1, 20, 0, 0);
    EXPECT_DOUBLE_EQ(Call("date_compare_date", {morning, evening}).Num(), 0);
    EXPECT_DOUBLE_EQ(Call("date_compare_time", {morning, evening}).Num(), -1);
    EXPECT_DOUBLE_EQ(Call("date_compare_date", {Create(2024, 5, 2, 0, 0, 0), evening}).Num(), 1);
}

TEST_F(Dates, NowAndText)
{
    double now = Call("date_current_datetime").Num();
    EXPECT_DOUBLE_EQ(Call("date_is_today", {now}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("date_is_today", {now - 2}).Num(), 0);
    EXPECT_NEAR(now, double(std::time(nullptr)) / 86400.0 + 25569.0, 2.0 / 86400.0);
    EXPECT_EQ(Call("date_time_string", {Val(std::nan(""))}).Text(), "invalid time");
    EXPECT_FALSE(Call("date_datetime_string", {now}).Text().empty());
}

} // namespace
