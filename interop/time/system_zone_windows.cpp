// Where the zone database is and which zone the system is set to, on Windows: the folder
// "zoneinfo" beside the program, which the installer puts there, and the zone of
// GetDynamicTimeZoneInformation by its IANA name.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "interop/time/windows_zone.h"
#include "platform/errors.h"
#include "platform/native_path.h"
#include "platform/program_place.h"

namespace varnok::interop {

namespace {

struct ZoneName {
    std::string_view windows;
    std::string_view iana;
};

// CLDR's windowsZones for the world ("001"), one entry for each Windows name.
constexpr ZoneName kWindowsZones[] = {
#include "interop/windows_zone_names.inc"
};

}  // namespace

std::string ZoneDatabaseFolder() {
    return JoinPath(ProgramFolder().value_or("."), "zoneinfo");
}

std::optional<std::string_view> IanaZoneOfWindowsZone(std::string_view keyName) {
    const auto found =
        std::find_if(std::begin(kWindowsZones), std::end(kWindowsZones),
                     [keyName](const ZoneName& zone) { return zone.windows == keyName; });
    if (found == std::end(kWindowsZones))
        return std::nullopt;
    return found->iana;
}

SystemZone SystemZoneOfWindowsZone(const std::optional<std::string>& keyName,
                                   bool automaticSummerTime) {
    std::string why;
    if (!keyName) {
        why = "Windows names no time zone";
    } else if (!automaticSummerTime) {
        // Windows then keeps standard time all year, which the C runtime does too.
        why = "Windows is set not to change its clock for summer time";
    } else if (const std::string missing = MissingZoneDatabase(); !missing.empty()) {
        why = missing;
    } else if (const auto iana = IanaZoneOfWindowsZone(*keyName)) {
        try {
            return {FindZoneRules(std::string(*iana)), {}};
        } catch (const Error& error) {
            why = error.what();
        }
    } else {
        why = "the Windows time zone \"" + *keyName + "\" has no IANA zone";
    }
    return {CRuntimeZoneRules(),
            "times follow the C runtime's rules of summer time for this year in every year, "
            "which may be an hour off in other years (" +
                why + "); give the zone with --timezone"};
}

SystemZone SystemZoneRules() {
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    std::optional<std::string> keyName;
    if (GetDynamicTimeZoneInformation(&info) != TIME_ZONE_ID_INVALID &&
        info.TimeZoneKeyName[0] != L'\0') {
        keyName = Utf8FromPath(std::filesystem::path(info.TimeZoneKeyName));
    }
    return SystemZoneOfWindowsZone(keyName, !info.DynamicDaylightTimeDisabled);
}

}  // namespace varnok::interop
