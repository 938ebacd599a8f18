#include "interop/time/local_time_zone.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "interop/matching/number_text.h"
#include "interop/time/c_runtime_clock.h"
#include "interop/time/zone_file.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

constexpr std::int64_t kMillisecondsPerMinute = 60'000;
constexpr int kLargestOffsetHours = 18;

// "+03:00", "-0530", "+3", "+03": nullopt for anything else.
std::optional<std::int64_t> ParseFixedOffset(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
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
    if (minutes > 59 || hours > kLargestOffsetHours ||
        (hours == kLargestOffsetHours && minutes > 0)) {
        return std::nullopt;
    }
    return sign * (hours * 60 + minutes) * kMillisecondsPerMinute;
}

// TZ written out as a rule, as POSIX and the C library read it: the name of standard time and
// its offset west of UTC ("MSK-3"); then, for a zone with summer time, its name, its offset
// (default: an hour ahead) and the days and times it starts and ends ("CET-1CEST,M3.5.0,M10.5.0/3";
// without them the C library applies its default rules, "EST5EDT"). A name is three letters or
// more, or is quoted ("<+0530>-5:30"). The C library stops at anything else and keeps what it
// has read, down to UTC for what is no rule at all; here the whole text must be a rule. Windows'
// C runtime reads no more than names of three letters and the offset of standard time ("MSK-3",
// "EST5EDT" with its own rules of summer time), which is all that is taken when `full` is false.
class TzRuleReader {
  public:
    TzRuleReader(std::string_view text, bool full) : text_(text), full_(full) {}

    bool IsRule() {
        if (!Name() || !Clock(24))
            return false;
        if (AtEnd())
            return true;
        if (!Name())
            return false;
        if (AtEnd())
            return true;
        if (!full_ || (!At(',') && !Clock(24)))
            return false;
        return AtEnd() || (Skip(',') && Change() && Skip(',') && Change() && AtEnd());
    }

  private:
    bool AtEnd() const { return at_ == text_.size(); }
    bool At(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool Skip(char c) {
        if (!At(c))
            return false;
        ++at_;
        return true;
    }

    bool Name() {
        const bool quoted = Skip('<');
        const std::size_t start = at_;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (!letter && !(quoted && (IsDigit(c) || c == '+' || c == '-')))
                break;
        }
        if (!full_ && (quoted || at_ - start != 3))
            return false;
        return at_ - start >= 3 && (!quoted || Skip('>'));
    }

    // A number from `smallest` to `largest` in at most as many digits as `largest` has.
    bool Number(int smallest, int largest) {
        const std::size_t start = at_;
        const std::size_t digits = std::to_string(largest).size();
        int value = 0;
        for (; at_ < text_.size() && at_ - start < digits && IsDigit(text_[at_]); ++at_)
            value = value * 10 + (text_[at_] - '0');
        return at_ > start && value >= smallest && value <= largest;
    }

    // [+-]hh[:mm[:ss]] with at most `largestHours` hours.
    bool Clock(int largestHours) {
        if (At('+') || At('-'))
            ++at_;
        if (!Number(0, largestHours))
            return false;
        for (int part = 0; part < 2 && Skip(':'); ++part) {
            if (!Number(0, 59))
                return false;
        }
        return true;
    }

    // The day of a change, Mm.w.d (the d-th weekday of week w of month m), Jn (day n of 365,
    // February 29 not counted) or n (from 0, counted), then optionally /time (local).
    bool Change() {
        bool day = false;
        if (Skip('M'))
            day = Number(1, 12) && Skip('.') && Number(1, 5) && Skip('.') && Number(0, 6);
        else if (Skip('J'))
            day = Number(1, 365);
        else
            day = Number(0, 365);
        return day && (!Skip('/') || Clock(167));
    }

    std::string_view text_;
    bool full_;
    std::size_t at_ = 0;
};

// The file the C library reads for the zone name or path `name` of TZ, when that is a zone file
// (TZif): a path as it stands, a name in TZDIR's folder or else kZoneFileFolder.
std::optional<std::string> TzZoneFile(std::string_view name) {
    std::string path(name);
    if (!name.starts_with('/')) {
        const char* folder = std::getenv("TZDIR");
        path = std::string(folder && *folder ? folder : kZoneFileFolder) + "/" + path;
    }
    // None there, a folder, or unreadable: the C library skips it too.
    return IsZoneFile(path) ? std::optional(path) : std::nullopt;
}

// The rules of the zone TZ holds, nullptr for UTC. The C library tries a zone file first, then a
// rule, with or without a leading ':'.
std::shared_ptr<const ZoneRules> RulesOfTz(std::string_view tz) {
    const std::string_view value = tz.starts_with(':') ? tz.substr(1) : tz;
    // Empty is UTC to the C library; "UTC" is UTC also on a system without zone files.
    if (value.empty() || value == "UTC")
        return nullptr;
    if (const std::optional<std::string> file = TzZoneFile(value))
        return TzZoneFileRules(*file);
    const bool full = CRuntimeReadsPosixTzRules();
    if (TzRuleReader(value, full).IsRule())
        return CRuntimeZoneRules();
    throw Error(std::string("it is neither the name or path of a zone file (Europe/Moscow, "
                            "/usr/share/zoneinfo/Europe/Moscow) nor a rule such as MSK-3") +
                (full ? " or CET-1CEST,M3.5.0,M10.5.0/3"
                      : " (Windows reads no more than three letters and an offset, and maybe "
                        "three letters for summer time)") +
                "; set TZ to one of these, or give --timezone");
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
    LocalTimeZone zone;
    const char* tz = std::getenv("TZ");
    if (!tz) {
        SystemZone system = SystemZoneRules();
        zone.rules_ = std::move(system.rules);
        zone.note_ = std::move(system.note);
        return zone;
    }
    const std::string value = tz;
    try {
        zone.rules_ = RulesOfTz(value);
    } catch (const Error& error) {
        throw Error("cannot use the time zone TZ=\"" + value + "\": " + error.what());
    }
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
