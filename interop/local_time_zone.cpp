/*
 * Converts local time stamps to Unix time by subtracting the zone's offset. A zone holds either a
 * set of rules, asked for the offset at each time stamp, or one fixed offset, used when there are
 * no rules. Named builds a zone from a text, and System tries the TZ variable through Named before
 * it turns to the system's rules.
 */
#include "interop/local_time_zone.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "interop/number_text.h"
#include "interop/zone_rules.h"
#include "reader/errors.h"

namespace varnok::interop {

namespace {

constexpr std::int64_t kMillisecondsPerMinute = 60'000;
constexpr int kLargestOffsetHours = 18;

// "+03:00", "-0530", "+3", "+03": nullopt for anything else.
std::optional<std::int64_t> ParseFixedOffset(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    // The length without the sign tells the forms apart: 1 or 2 is hours alone, 4 is hours and
    // minutes run together, 5 needs a colon between them, and other lengths are refused.
    const std::size_t length = text.size() - 1;
    std::size_t at = 1;
    const bool hoursOnly = length <= 2;
    const std::optional<int> readHours = ReadNumber(text, at, hoursOnly ? length : 2);
    std::optional<int> readMinutes = 0;
    if (!hoursOnly) {
        if (length == 5 && text[at] == ':')
            ++at;
        else if (length != 4)
            return std::nullopt;
        readMinutes = ReadNumber(text, at, 2);
    }
    if (!readHours || !readMinutes)
        return std::nullopt;
    const int hours = *readHours;
    const int minutes = *readMinutes;
    // The limit is inclusive for the full hour only: +18:00 is accepted, +18:01 is not.
    if (minutes > 59 || hours > kLargestOffsetHours ||
        (hours == kLargestOffsetHours && minutes > 0)) {
        return std::nullopt;
    }
    // The sign covers hours and minutes together: -05:30 gives -(5 * 60 + 30) * 60'000 =
    // -19'800'000.
    return sign * (hours * 60 + minutes) * kMillisecondsPerMinute;
}

}  // namespace

// A name that starts with a sign is read as an offset or refused with an Error; it is not looked
// up among the zone names.
LocalTimeZone LocalTimeZone::Named(std::string_view name) {
    LocalTimeZone zone;
    if (name == "UTC")
        return zone;
    if (name.starts_with('+') || name.starts_with('-')) {
        const auto offset = ParseFixedOffset(name);
        if (!offset) {
            throw Error("not a time zone offset: \"" + std::string(name) +
                        "\" (write it as +03:00 or -05:30)");
        }
        zone.offsetMs_ = *offset;
        return zone;
    }
    zone.rules_ = FindZoneRules(std::string(name));
    return zone;
}

LocalTimeZone LocalTimeZone::System() {
    // A TZ such as ":Europe/Berlin" names a zone; other forms of TZ (rules written out, such as
    // "MSK-3") are left to the system's own setting.
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz;
        if (name.starts_with(':'))
            name.erase(0, 1);
        // An Error from Named is dropped on purpose, so that a TZ it cannot read leads to the
        // system's rules below instead of ending the program.
        try {
            return Named(name);
        } catch (const Error&) {
        }
    }
    LocalTimeZone zone;
    zone.rules_ = SystemZoneRules();
    return zone;
}

std::int64_t LocalTimeZone::ToUnixMilliseconds(std::int64_t localMs) const {
    const std::int64_t offset = rules_ ? rules_->OffsetAt(localMs) : offsetMs_;
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // The range is tested before subtracting because overflow of a signed integer is undefined. A
    // negative offset can only pass the upper end and a positive one only the lower, and the sums
    // in the tests cannot overflow themselves.
    if ((offset < 0 && localMs > kMax + offset) || (offset > 0 && localMs < kMin + offset))
        throw Error("time stamp " + std::to_string(localMs) + " out of range");
    return localMs - offset;
}

}  // namespace varnok::interop
