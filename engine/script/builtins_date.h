// Calendar dates as script numbers: days since 1899-12-30 (25569 is 1970-01-01 00:00),
// broken down in local time or UTC by one global mode.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/maths_group.h"

constexpr double k_DateUnixEpoch = 25569.0;

// The calendar fields of a date-time as the C library breaks them down.
struct DateFields {
    int32_t year = 0;     // full year (e.g. 2024)
    int32_t month = 0;    // 1..12
    int32_t day = 0;      // day of the month
    int32_t hour = 0, minute = 0, second = 0;
    int32_t weekday = 0;  // 0 = Sunday
    int32_t yday = 0;     // day of the year counted from 0
};

// The mode: false local time (at start), true UTC.
void Date_SetUtc(bool utc);
bool Date_IsUtc();

// Breaks a date-time down in the current mode; false when the C library cannot.
bool Date_Split(double date, DateFields* out);
// The date-time of fields (normalised as mktime/timegm do; the weekday and day of year are
// not read); false when the conversion fails.
bool Date_Join(const DateFields& fields, double* out);
// The current date-time, from the date clock source.
double Date_Now();
// Where the current date-time comes from: microseconds since 1970-01-01 00:00 UTC. Null (the
// default) reads the system's real-time clock; the app points it at the frame loop's clock, so
// a host that drives the frames with a clock of its own fixes the date too.
using DateClockSource = int64_t (*)();
void Date_SetClockSource(DateClockSource source);
DateClockSource Date_ClockSource();
// The current time broken down in the current mode (the current_* built-in variables).
bool Date_NowFields(DateFields* out);

bool Date_IsLeapYear(int32_t year);
int32_t Date_DaysInMonth(int32_t year, int32_t month);
// Seconds from the start of the year to the fields; 0 for a negative year.
int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second);

// The built-ins' bodies.
bool Date_Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                 double* out);
bool Date_Valid(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
enum class DateField { Year, Month, Week, Day, Hour, Minute, Second };
// -1 when the date cannot be broken down.
double Date_Increment(double date, DateField field, int32_t n);
// The date formatted with strftime's "%c", "%x" or "%X" in the user's locale; "invalid time"
// when the date cannot be broken down.
std::string Date_Format(double date, const char* format);
int32_t Date_CompareDate(double a, double b);
int32_t Date_CompareTime(double a, double b);
int32_t Date_CompareDateTime(double a, double b);
double Date_DateOf(double date);
double Date_TimeOf(double date);
bool Date_IsToday(double date);

// The adapters, in the order the miscellaneous group registers them.
BuiltinTable Date_BuiltinTable();
