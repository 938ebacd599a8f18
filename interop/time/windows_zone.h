#pragma once
// The zone Windows is set to, as an IANA zone: Windows names its zones by its own names ("Russian
// Standard Time"), which CLDR's table windowsZones maps to IANA names; the build makes the map
// from Debian's copy of that table (cmake/zone_database.cmake). Windows only.

#include <optional>
#include <string>
#include <string_view>

#include "interop/time/zone_rules.h"

namespace varnok::interop {

/// The IANA zone that CLDR gives for the Windows zone `keyName` (its key in the registry, as
/// TimeZoneKeyName names it) where no country is known; nullopt for a name it does not list.
std::optional<std::string_view> IanaZoneOfWindowsZone(std::string_view keyName);

/// The system's zone on a Windows set to the zone `keyName` (nullopt: Windows names none), with
/// summer time set automatically or not: that zone's IANA rules with their history, else the C
/// runtime's, with a note saying why.
SystemZone SystemZoneOfWindowsZone(const std::optional<std::string>& keyName,
                                   bool automaticSummerTime);

}  // namespace varnok::interop
