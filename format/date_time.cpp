/*
 * Splits a millisecond count into whole days and a rest within the day, turns the first into a
 * date and the second into a clock time, and prints such fields in two layouts. The work is
 * integer arithmetic without tables, time zone or shared state. The formatters print the fields as
 * given, without checking their ranges.
 */
#include "format/date_time.h"

#include <cstdio>

namespace varnok {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Floor division, so that moments before 1970 fall on the day they belong to.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

CivilDateTime CivilFromUnixMilliseconds(std::int64_t milliseconds) noexcept {
    const std::int64_t days = FloorDiv(milliseconds, kMillisecondsPerDay);
    // Flooring keeps this in 0..86,399,999 before 1970 too: -1 ms gives day -1 and 86,399,999.
    const std::int64_t millisecondOfDay = milliseconds - days * kMillisecondsPerDay;

    // Days since 1970-01-01 to a proleptic Gregorian date, counting in 400-year eras
    // that begin on 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days so that dividing by 365 gives 0..399. For 1970-01-01, dayOfEra
    // 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March, each five months span 153 days. Day 306 gives month 10, which is January, and
    // day 1 below.
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;

    CivilDateTime moment;
    moment.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    moment.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February end a year that began in March, hence the 1: 369 + 1600 + 1 = 1970.
    moment.year = yearOfEra + era * 400 + (moment.month <= 2 ? 1 : 0);
    const std::int64_t secondOfDay = millisecondOfDay / 1000;
    moment.hour = static_cast<int>(secondOfDay / 3600);
    moment.minute = static_cast<int>(secondOfDay / 60 % 60);
    moment.second = static_cast<int>(secondOfDay % 60);
    return moment;
}

std::string FormatDisplayDateTime(const CivilDateTime& moment) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%d.%04lld",
                                     moment.hour, moment.minute, moment.second, moment.day,
                                     moment.month, static_cast<long long>(moment.year));
    return std::string(text, static_cast<std::size_t>(length));
}

std::string FormatIsoDateTime(const CivilDateTime& moment) {
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%s%04lld-%02d-%02dT%02d:%02d:%02d",
                      moment.year > 9999 ? "+" : "", static_cast<long long>(moment.year),
                      moment.month, moment.day, moment.hour, moment.minute, moment.second);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace varnok
