#include "interop/local_time_zone.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "interop/zone_rules.h"
#include "reader/errors.h"

namespace varnok::interop {

namespace {

constexpr std::int64_t kMillisecondsPerMinute = 60'000;
constexpr int kLargestOffsetHours = 18;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "+03:00", "-0530", "+3", "+03": nullopt for anything else.
std::optional<std::int64_t> ParseFixedOffset(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    std::string digits;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            digits += text[i];
        else if (!(text[i] == ':' && i == 3 && text.size() == 6))
            return std::nullopt;
    }
    int hours = 0;
    int minutes = 0;
    if (digits.size() <= 2) {
        hours = std::stoi(digits);
    } else if (digits.size() == 4) {
        hours = std::stoi(digits.substr(0, 2));
        minutes = std::stoi(digits.substr(2));
    } else {
        return std::nullopt;
    }
    if (minutes > 59 || hours > kLargestOffsetHours ||
        (hours == kLargestOffsetHours && minutes > 0)) {
        return std::nullopt;
    }
    return sign * (hours * 60 + minutes) * kMillisecondsPerMinute;
}

}  // namespace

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
    if ((offset < 0 && localMs > kMax + offset) || (offset > 0 && localMs < kMin + offset))
        throw Error("time stamp " + std::to_string(localMs) + " out of range");
    return localMs - offset;
}

}  // namespace varnok::interop
