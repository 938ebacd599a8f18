#pragma once
// Calendar dates of backup time stamps: milliseconds since 1970-01-01 00:00:00, no time zone.

#include <cstdint>
#include <string>

namespace varnok {

struct CivilDateTime {
    std::int64_t year = 1970;  // as many digits as the time stamp needs
    int month = 1;             // 1..12
    int day = 1;               // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;  // fractions of a second are dropped
};

/// The proleptic Gregorian date and time `milliseconds` after 1970-01-01 00:00:00.
/// Exact for every value from 0 to 2^63 - 1.
CivilDateTime CivilFromUnixMilliseconds(std::int64_t milliseconds) noexcept;

/// "hh:mm:ss dd.m.yyyy": the month without a leading zero, the year with at least four digits.
std::string FormatDisplayDateTime(const CivilDateTime& moment);
/// The same, appended to `out`: a caller that writes many keeps one string for them.
void AppendDisplayDateTime(std::string& out, const CivilDateTime& moment);

/// ISO 8601 without a zone, "yyyy-mm-ddThh:mm:ss"; a year past 9999 takes the expanded form with
/// its sign, "+10000-01-01T00:00:00".
std::string FormatIsoDateTime(const CivilDateTime& moment);
/// The same, appended to `out`.
void AppendIsoDateTime(std::string& out, const CivilDateTime& moment);

}  // namespace varnok
