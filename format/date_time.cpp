#include "format/date_time.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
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

namespace {

// `value` in decimal at `out`, with zeros in front up to `width` characters, a sign counted
// among them, as printf's "%0*lld" writes it; returns the position after it.
char* WritePadded(char* out, std::int64_t value, int width) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const char* begin = digits;
    if (*begin == '-') {
        *out++ = *begin++;
        --width;
    }
    for (std::ptrdiff_t zeros = width - (end - begin); zeros > 0; --zeros)
        *out++ = '0';
    return std::copy(begin, end, out);
}

}  // namespace

// Written digit by digit: a decode of every message makes one, and snprintf took a twentieth of
// the processor time an export spends outside the kernel.
std::string FormatDisplayDateTime(const CivilDateTime& moment) {
    char text[96];
    char* out = WritePadded(text, moment.hour, 2);
    *out++ = ':';
    out = WritePadded(out, moment.minute, 2);
    *out++ = ':';
    out = WritePadded(out, moment.second, 2);
    *out++ = ' ';
    out = WritePadded(out, moment.day, 2);
    *out++ = '.';
    out = WritePadded(out, moment.month, 1);
    *out++ = '.';
    out = WritePadded(out, moment.year, 4);
    return std::string(text, out);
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
