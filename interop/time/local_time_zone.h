#pragma once
// The zone in which the phone kept its clock: stored time stamps are the phone's local time with
// no zone, and formats such as the Android restore file need the moment they stand for.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace varnok::interop {

class ZoneRules;

class LocalTimeZone {
  public:
    /// "UTC", a fixed offset ("+03:00", "-0530", "+3"; at most 18 hours), or an IANA zone name
    /// such as "Europe/Moscow". UTC and offsets never need the zone database. Throws Error naming
    /// `name` when it is none of these or the zone is unknown.
    static LocalTimeZone Named(std::string_view name);

    /// The zone of the environment variable TZ, read as the C library reads it: a zone file
    /// named by its name under /usr/share/zoneinfo ("Europe/Moscow", or TZDIR's folder when that
    /// is set) or by its path, or a rule written out ("MSK-3", "CET-1CEST,M3.5.0,M10.5.0/3"),
    /// each with or without a leading ':'; UTC when TZ is empty. Without TZ, the zone the system
    /// is set to. Throws Error naming TZ and its value when TZ is none of these (where the C
    /// library would take UTC without a word), or when the zone cannot be told.
    static LocalTimeZone System();

    /// Milliseconds since 1970 UTC of the local time `localMs` (milliseconds since 1970-01-01
    /// 00:00:00 on the zone's clock, as stored). A local time that occurs twice gives the earlier
    /// moment; one skipped when the clock was set forward is moved forward by the length of the
    /// gap. Throws Error when the result does not fit in 64 bits.
    std::int64_t ToUnixMilliseconds(std::int64_t localMs) const;

    /// Why the zone's times may be an hour off, for the user to see: the system's zone taken from
    /// the C runtime, which applies this year's rules of summer time to every year. Empty for a
    /// zone followed with its history.
    const std::string& Note() const { return note_; }

  private:
    LocalTimeZone() = default;

    std::shared_ptr<const ZoneRules> rules_;  // none for a fixed offset
    std::int64_t offsetMs_ = 0;
    std::string note_;
};

}  // namespace varnok::interop
