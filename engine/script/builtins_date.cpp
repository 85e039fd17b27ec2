// Date and time built-ins: calendar fields, arithmetic, spans, comparisons and text forms of
// date-time numbers, through the C library's calendar functions.
#include "engine/script/builtins_date.h"

#include <clocale>
#include <cmath>
#include <ctime>
#include <locale.h>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"

namespace {

bool g_utc = false;

constexpr int32_t k_MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void fields_from_tm(const struct tm& t, DateFields* out)
{
    out->year = t.tm_year + 1900;
    out->month = t.tm_mon + 1;
    out->day = t.tm_mday;
    out->hour = t.tm_hour;
    out->minute = t.tm_min;
    out->second = t.tm_sec;
    out->weekday = t.tm_wday;
    out->yday = t.tm_yday;
}

struct tm tm_from_fields(const DateFields& f)
{
    struct tm t = {};
    t.tm_year = f.year - 1900;
    t.tm_mon = f.month - 1;
    t.tm_mday = f.day;
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    t.tm_isdst = -1;
    return t;
}

bool split_seconds(int64_t seconds, DateFields* out)
{
    time_t t = static_cast<time_t>(seconds);
    struct tm broken = {};
    if (g_utc) {
        if (gmtime_r(&t, &broken) == nullptr) return false;
    } else {
        tzset();
        if (localtime_r(&t, &broken) == nullptr) return false;
    }
    fields_from_tm(broken, out);
    return true;
}

double date_from_seconds(int64_t seconds) { return static_cast<double>(seconds) / 86400.0 + k_DateUnixEpoch; }

// The user's locale for the text forms, made once; the process locale is never changed.
locale_t user_time_locale()
{
    static locale_t locale = [] {
        locale_t made = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (made == static_cast<locale_t>(0)) made = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        return made;
    }();
    return locale;
}

int32_t sign_of(double d) { return d == 0 ? 0 : (d > 0 ? 1 : -1); }

} // namespace

void Date_SetUtc(bool utc) { g_utc = utc; }
bool Date_IsUtc() { return g_utc; }

// Splitting rounds to the nearest second: a date made from whole seconds is stored as
// seconds / 86400 + 25569, and (d - 25569) x 86400 may land a hair below the second it
// stands for, which truncation would turn into the second before.
bool Date_Split(double date, DateFields* out)
{
    double seconds = std::floor((date - k_DateUnixEpoch) * 86400.0 + 0.5);
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.2e18) return false;
    return split_seconds(static_cast<int64_t>(seconds), out);
}

bool Date_Join(const DateFields& fields, double* out)
{
    struct tm t = tm_from_fields(fields);
    time_t seconds = g_utc ? timegm(&t) : (tzset(), mktime(&t));
    if (seconds == static_cast<time_t>(-1)) return false;
    *out = date_from_seconds(static_cast<int64_t>(seconds));
    return true;
}

namespace {
DateClockSource g_date_clock = nullptr;

// Whole seconds since the epoch, rounded down (before 1970 as well).
int64_t now_seconds()
{
    if (g_date_clock == nullptr) return static_cast<int64_t>(time(nullptr));
    int64_t micros = g_date_clock();
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}
} // namespace

void Date_SetClockSource(DateClockSource source) { g_date_clock = source; }
DateClockSource Date_ClockSource() { return g_date_clock; }

double Date_Now() { return date_from_seconds(now_seconds()); }

bool Date_NowFields(DateFields* out) { return split_seconds(now_seconds(), out); }

bool Date_IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t Date_DaysInMonth(int32_t year, int32_t month)
{
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : k_MonthDays[month - 1];
}

int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second)
{
    if (year < 0) return 0;
    int64_t days = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
    days += day - 1;
    return days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

bool Date_Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                 double* out)
{
    DateFields f;
    f.year = year < 1900 ? 1900 : year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    return Date_Join(f, out);
}

bool Date_Valid(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (year < 1970 || month < 1 || month > 12) return false;
    if (day < 1 || day > Date_DaysInMonth(year, month)) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

double Date_Increment(double date, DateField field, int32_t n)
{
    DateFields f;
    if (!Date_Split(date, &f)) return -1;
    switch (field) {
    case DateField::Year: f.year += n; break;
    case DateField::Month: f.month += n; break;
    case DateField::Week: f.day += 7 * n; break;
    case DateField::Day: f.day += n; break;
    case DateField::Hour: f.hour += n; break;
    case DateField::Minute: f.minute += n; break;
    case DateField::Second: f.second += n; break;
    }
    double result = -1;
    return Date_Join(f, &result) ? result : -1;
}

std::string Date_Format(double date, const char* format)
{
    DateFields f;
    if (!Date_Split(date, &f)) return "invalid time";
    struct tm t = tm_from_fields(f);
    t.tm_wday = f.weekday;
    t.tm_yday = f.yday;
    char buffer[1024];
    locale_t locale = user_time_locale();
    size_t n = locale != static_cast<locale_t>(0) ? strftime_l(buffer, sizeof buffer, format, &t, locale)
                                                  : strftime(buffer, sizeof buffer, format, &t);
    return std::string(buffer, n);
}

int32_t Date_CompareDateTime(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

int32_t Date_CompareDate(double a, double b)
{
    DateFields fa, fb;
    Date_Split(a, &fa);
    Date_Split(b, &fb);
    auto key = [](const DateFields& f) { return double(f.day) + double(f.month - 1) * 31 + double(f.year - 1900) * 366; };
    return sign_of(key(fa) - key(fb));
}

int32_t Date_CompareTime(double a, double b)
{
    DateFields fa, fb;
    Date_Split(a, &fa);
    Date_Split(b, &fb);
    auto key = [](const DateFields& f) { return double((f.hour * 60 + f.minute) * 60 + f.second); };
    return sign_of(key(fa) - key(fb));
}

double Date_DateOf(double date)
{
    DateFields f;
    if (!Date_Split(date, &f)) return -1;
    f.hour = f.minute = f.second = 0;
    double result = -1;
    return Date_Join(f, &result) ? result : -1;
}

double Date_TimeOf(double date)
{
    DateFields f;
    if (!Date_Split(date, &f)) return -1;
    f.year = 1970;
    f.month = 1;
    f.day = 1;
    double result = -1;
    return Date_Join(f, &result) ? result : -1;
}

bool Date_IsToday(double date)
{
    DateFields now, f;
    if (!Date_NowFields(&now) || !Date_Split(date, &f)) return false;
    return now.year == f.year && now.month == f.month && now.yday == f.yday;
}

// ---- adapters ----
namespace {

#define DATE_ARGS(n) ArgPad pad(argc, args, n); RValue* a = pad.args()

void set_real(RValue& result, double d) { value_assign_real(&result, d); }

void date_current_datetime(RValue& result, CInstance*, CInstance*, int, RValue*) { set_real(result, Date_Now()); }

void date_create_datetime(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(6);
    double d = 0;
    if (!Date_Create(QJGI32(a, 0), QJGI32(a, 1), QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4), QJGI32(a, 5), &d)) {
        RaiseError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    set_real(result, d);
}

void date_valid_datetime(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(6);
    set_real(result, Date_Valid(QJGI32(a, 0), QJGI32(a, 1), QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4), QJGI32(a, 5)));
}

template <DateField F>
void date_inc(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(2);
    set_real(result, Date_Increment(QJGR(a, 0), F, QJGI32(a, 1)));
}

// A field getter: the field of the split date, or the failure value.
template <int32_t (*Get)(const DateFields&), int32_t Failure>
void date_get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(1);
    DateFields f;
    set_real(result, Date_Split(QJGR(a, 0), &f) ? Get(f) : Failure);
}

int32_t f_year(const DateFields& f) { return f.year; }
int32_t f_month(const DateFields& f) { return f.month; }
int32_t f_week(const DateFields& f) { return (f.yday + 1) / 7; }
int32_t f_day(const DateFields& f) { return f.day; }
int32_t f_hour(const DateFields& f) { return f.hour; }
int32_t f_minute(const DateFields& f) { return f.minute; }
int32_t f_second(const DateFields& f) { return f.second; }
int32_t f_weekday(const DateFields& f) { return f.weekday; }
int32_t f_day_of_year(const DateFields& f) { return f.yday + 1; }
int64_t into_year(const DateFields& f) { return Date_SecondsIntoYear(f.year, f.month, f.day, f.hour, f.minute, f.second); }
int32_t f_hour_of_year(const DateFields& f) { return int32_t(into_year(f) / 3600); }
int32_t f_minute_of_year(const DateFields& f) { return int32_t(into_year(f) / 60); }
int32_t f_second_of_year(const DateFields& f) { return int32_t(into_year(f)); }
int32_t f_days_in_month(const DateFields& f) { return Date_DaysInMonth(f.year, f.month); }
int32_t f_days_in_year(const DateFields& f) { return Date_IsLeapYear(f.year) ? 366 : 365; }
int32_t f_leap_year(const DateFields& f) { return Date_IsLeapYear(f.year) ? 1 : 0; }

template <int Factor>
void date_span(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static constexpr double k_factors[] = {0.0027378507871321013, 0.03285420944558522, 0.14285714285714285, 1.0,
                                           24.0, 1440.0, 86400.0};
    DATE_ARGS(2);
    set_real(result, std::fabs(QJGR(a, 0) - QJGR(a, 1)) * k_factors[Factor]);
}

template <int32_t (*Compare)(double, double)>
void date_compare(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(2);
    set_real(result, Compare(QJGR(a, 0), QJGR(a, 1)));
}

template <double (*Of)(double)>
void date_part_of(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(1);
    set_real(result, Of(QJGR(a, 0)));
}

template <int Which>
void date_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static constexpr const char* k_formats[] = {"%c", "%x", "%X"};
    DATE_ARGS(1);
    RValue_AssignString(&result, Date_Format(QJGR(a, 0), k_formats[Which]).c_str());
}

void date_is_today(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(1);
    set_real(result, Date_IsToday(QJGR(a, 0)) ? 1 : 0);
}

void date_set_timezone(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DATE_ARGS(1);
    Date_SetUtc(QJGI32(a, 0) != 0);
}

void date_get_timezone(RValue& result, CInstance*, CInstance*, int, RValue*) { set_real(result, Date_IsUtc() ? 1 : 0); }

const BuiltinFunction k_rows[] = {
    {"date_current_datetime", date_current_datetime, 0},
    {"date_create_datetime", date_create_datetime, 6},
    {"date_valid_datetime", date_valid_datetime, 6},
    {"date_inc_year", date_inc<DateField::Year>, 2},
    {"date_inc_month", date_inc<DateField::Month>, 2},
    {"date_inc_week", date_inc<DateField::Week>, 2},
    {"date_inc_day", date_inc<DateField::Day>, 2},
    {"date_inc_hour", date_inc<DateField::Hour>, 2},
    {"date_inc_minute", date_inc<DateField::Minute>, 2},
    {"date_inc_second", date_inc<DateField::Second>, 2},
    {"date_get_year", date_get<f_year, -1>, 1},
    {"date_get_month", date_get<f_month, -1>, 1},
    {"date_get_week", date_get<f_week, -1>, 1},
    {"date_get_day", date_get<f_day, -1>, 1},
    {"date_get_hour", date_get<f_hour, -1>, 1},
    {"date_get_minute", date_get<f_minute, -1>, 1},
    {"date_get_second", date_get<f_second, -1>, 1},
    {"date_get_weekday", date_get<f_weekday, -1>, 1},
    {"date_get_day_of_year", date_get<f_day_of_year, 0>, 1},
    {"date_get_hour_of_year", date_get<f_hour_of_year, 0>, 1},
    {"date_get_minute_of_year", date_get<f_minute_of_year, 0>, 1},
    {"date_get_second_of_year", date_get<f_second_of_year, 0>, 1},
    {"date_year_span", date_span<0>, 2},
    {"date_month_span", date_span<1>, 2},
    {"date_week_span", date_span<2>, 2},
    {"date_day_span", date_span<3>, 2},
    {"date_hour_span", date_span<4>, 2},
    {"date_minute_span", date_span<5>, 2},
    {"date_second_span", date_span<6>, 2},
    {"date_compare_datetime", date_compare<Date_CompareDateTime>, 2},
    {"date_compare_date", date_compare<Date_CompareDate>, 2},
    {"date_compare_time", date_compare<Date_CompareTime>, 2},
    {"date_date_of", date_part_of<Date_DateOf>, 1},
    {"date_time_of", date_part_of<Date_TimeOf>, 1},
    {"date_datetime_string", date_string<0>, 1},
    {"date_date_string", date_string<1>, 1},
    {"date_time_string", date_string<2>, 1},
    {"date_days_in_month", date_get<f_days_in_month, 0>, 1},
    {"date_days_in_year", date_get<f_days_in_year, 365>, 1},
    {"date_leap_year", date_get<f_leap_year, 0>, 1},
    {"date_is_today", date_is_today, 1},
    {"date_set_timezone", date_set_timezone, 1},
    {"date_get_timezone", date_get_timezone, 0},
};

} // namespace

BuiltinTable Date_BuiltinTable() { return {k_rows, int32_t(sizeof k_rows / sizeof k_rows[0])}; }
