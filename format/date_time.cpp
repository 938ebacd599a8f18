#include "format/date_time.h"

#include <charconv>
#include <cstddef>
#include <initializer_list>

namespace varnok {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Floor division, so that moments before 1970 fall on the day they belong to.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// `value` in decimal, zero-filled to `width` characters, a minus sign counted among them, as
// printf's %0*lld writes it: every message's time is written so, and printf took a tenth of a
// record's time.
void AppendNumber(std::string& out, std::int64_t value, std::size_t width) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    std::size_t length = static_cast<std::size_t>(end - digits);
    const char* first = digits;
    if (value < 0) {
        out += '-';
        ++first;
        --length;
        width = width > 0 ? width - 1 : 0;
    }
    if (length < width)
        out.append(width - length, '0');
    out.append(first, length);
}

// One number of a date or a time, its width, and the character after it (none for '\0').
struct DatePiece {
    std::int64_t value;
    std::size_t width;
    char after;
};

void AppendNumbers(std::string& out, std::initializer_list<DatePiece> pieces) {
    for (const DatePiece& piece : pieces) {
        AppendNumber(out, piece.value, piece.width);
        if (piece.after != '\0')
            out += piece.after;
    }
}

}  // namespace

CivilDateTime CivilFromUnixMilliseconds(std::int64_t milliseconds) noexcept {
    const std::int64_t days = FloorDiv(milliseconds, kMillisecondsPerDay);
    const std::int64_t millisecondOfDay = milliseconds - days * kMillisecondsPerDay;

    // Days since 1970-01-01 to a proleptic Gregorian date, counting in 400-year eras
    // that begin on 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;

    CivilDateTime moment;
    moment.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    moment.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    moment.year = yearOfEra + era * 400 + (moment.month <= 2 ? 1 : 0);
    const std::int64_t secondOfDay = millisecondOfDay / 1000;
    moment.hour = static_cast<int>(secondOfDay / 3600);
    moment.minute = static_cast<int>(secondOfDay / 60 % 60);
    moment.second = static_cast<int>(secondOfDay % 60);
    return moment;
}

std::string FormatDisplayDateTime(const CivilDateTime& moment) {
    std::string text;
    text.reserve(24);
    AppendDisplayDateTime(text, moment);
    return text;
}

void AppendDisplayDateTime(std::string& out, const CivilDateTime& moment) {
    AppendNumbers(out, {{moment.hour, 2, ':'},
                        {moment.minute, 2, ':'},
                        {moment.second, 2, ' '},
                        {moment.day, 2, '.'},
                        {moment.month, 0, '.'},
                        {moment.year, 4, '\0'}});
}

std::string FormatIsoDateTime(const CivilDateTime& moment) {
    std::string text;
    text.reserve(24);
    AppendIsoDateTime(text, moment);
    return text;
}

void AppendIsoDateTime(std::string& out, const CivilDateTime& moment) {
    if (moment.year > 9999)
        out += '+';
    AppendNumbers(out, {{moment.year, 4, '-'},
                        {moment.month, 2, '-'},
                        {moment.day, 2, 'T'},
                        {moment.hour, 2, ':'},
                        {moment.minute, 2, ':'},
                        {moment.second, 2, '\0'}});
}

}  // namespace varnok
