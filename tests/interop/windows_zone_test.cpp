// The zone Windows is set to, followed with its history through its IANA zone. Run under wine with
// the zone of the test's environment (TZ, which wine takes for the system's zone) set to
// Australia/Sydney by tests/interop/CMakeLists.txt: wine names it "AUS Eastern Standard Time".
// Wine names Moscow's zone by the first Windows zone with this year's rules ("Arab Standard
// Time"), so Moscow is given to the seam by its Windows name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "interop/matching/message_filter.h"
#include "interop/time/local_time_zone.h"
#include "interop/time/windows_zone.h"
#include "interop/time/zone_rules.h"
#include "support/environment.h"
#include "zone_history_cases.h"

namespace varnok::interop {
namespace {

void ExpectHistoryOf(std::string_view zone, const ZoneRules& rules) {
    int checked = 0;
    for (const ZoneHistoryCase& test : kZoneHistoryCases) {
        if (test.zone != zone)
            continue;
        SCOPED_TRACE(std::string(test.zone) + " " + test.local);
        const std::int64_t local = ParseLocalDateTime(test.local);
        EXPECT_EQ(local - rules.OffsetAt(local), ParseLocalDateTime(test.utc));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(WindowsZone, WindowsNamesAreMappedToIanaZones) {
    EXPECT_EQ(IanaZoneOfWindowsZone("Russian Standard Time"), "Europe/Moscow");
    EXPECT_EQ(IanaZoneOfWindowsZone("E. South America Standard Time"), "America/Sao_Paulo");
    EXPECT_EQ(IanaZoneOfWindowsZone("AUS Eastern Standard Time"), "Australia/Sydney");
    EXPECT_EQ(IanaZoneOfWindowsZone("UTC"), "Etc/UTC");
    EXPECT_EQ(IanaZoneOfWindowsZone("Russian standard time"), std::nullopt);
    EXPECT_EQ(IanaZoneOfWindowsZone("Nowhere Standard Time"), std::nullopt);
}

TEST(WindowsZone, EachMappedZoneIsInTheDatabase) {
    for (const char* windowsName :
         {"Russian Standard Time", "E. South America Standard Time", "AUS Eastern Standard Time",
          "India Standard Time", "W. Europe Standard Time", "Pacific Standard Time"}) {
        SCOPED_TRACE(windowsName);
        const SystemZone zone = SystemZoneOfWindowsZone(windowsName, true);
        EXPECT_EQ(zone.note, "");
    }
}

TEST(WindowsZone, MoscowTimeFollowsItsHistory) {
    const SystemZone zone = SystemZoneOfWindowsZone("Russian Standard Time", true);
    EXPECT_EQ(zone.note, "");
    ExpectHistoryOf("Europe/Moscow", *zone.rules);
}

TEST(WindowsZone, WithoutAnIanaZoneTheCRuntimeIsTakenWithANote) {
    const std::optional<std::string> unmapped = "Nowhere Standard Time";
    for (const SystemZone& zone :
         {SystemZoneOfWindowsZone(unmapped, true), SystemZoneOfWindowsZone(std::nullopt, true),
          SystemZoneOfWindowsZone("Russian Standard Time", false)}) {
        ASSERT_NE(zone.rules, nullptr);
        EXPECT_NE(zone.note.find("C runtime"), std::string::npos) << zone.note;
        EXPECT_NE(zone.note.find("--timezone"), std::string::npos) << zone.note;
    }
    EXPECT_NE(SystemZoneOfWindowsZone(unmapped, true).note.find("\"Nowhere Standard Time\""),
              std::string::npos);
}

// The C runtime applies this year's rules of Sydney to 2007 too, whose summer time ended a week
// earlier: 2007-03-28 would be an hour off.
TEST(WindowsZone, SystemZoneFollowsItsHistory) {
    const testing::ScopedEnvironmentVariable tz("TZ", std::nullopt);
    const LocalTimeZone zone = LocalTimeZone::System();
    EXPECT_EQ(zone.Note(), "");
    for (const ZoneHistoryCase& test : kZoneHistoryCases) {
        if (std::string_view(test.zone) != "Australia/Sydney")
            continue;
        SCOPED_TRACE(test.local);
        EXPECT_EQ(zone.ToUnixMilliseconds(ParseLocalDateTime(test.local)),
                  ParseLocalDateTime(test.utc));
    }
}

}  // namespace
}  // namespace varnok::interop
