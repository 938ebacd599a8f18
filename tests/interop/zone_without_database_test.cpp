// The time zones of a build without a zone database (VARNOK_ZONE_DATABASE off): UTC and fixed
// offsets work, a zone name is refused with a clear reason, and the system's zone is the C
// runtime's, TZ as it reads it, with one moment for each local time at a change of the clock. The
// same C runtime's zone is what a Windows build falls back to without its database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "format/date_time.h"
#include "interop/time/local_time_zone.h"
#include "platform/errors.h"
#include "support/environment.h"

namespace varnok::interop {
namespace {

using varnok::testing::ScopedEnvironmentVariable;

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kJuly15Noon2021 = 1626350400000;     // 2021-07-15T12:00
constexpr std::int64_t kJanuary15Noon2021 = 1610712000000;  // 2021-01-15T12:00

TEST(ZoneWithoutDatabase, UtcAndOffsetsWork) {
    EXPECT_EQ(LocalTimeZone::Named("UTC").ToUnixMilliseconds(kJuly15Noon2021), kJuly15Noon2021);
    EXPECT_EQ(LocalTimeZone::Named("+03:00").ToUnixMilliseconds(kJuly15Noon2021),
              kJuly15Noon2021 - 3 * kHour);
}

TEST(ZoneWithoutDatabase, ZoneNamesAreRefusedWithTheReason) {
    try {
        LocalTimeZone::Named("Europe/Moscow");
        FAIL() << "accepted";
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("\"Europe/Moscow\""), std::string::npos) << message;
        EXPECT_NE(message.find("zone database"), std::string::npos) << message;
        EXPECT_NE(message.find("+03:00"), std::string::npos) << message;
    }
}

// Windows' C runtime reads no rules of summer time from TZ, so a test cannot set the zone it
// follows there.
#ifdef _WIN32
#define SKIP_WITHOUT_RULES_IN_TZ() GTEST_SKIP() << "Windows' C runtime reads no rules from TZ"
#else
#define SKIP_WITHOUT_RULES_IN_TZ() static_cast<void>(0)
#endif

// Rules written out in TZ, which the C runtime follows: Central European time, which went
// forward from 02:00 to 03:00 on 2008-03-30 and back from 03:00 to 02:00 on 2008-10-26.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(ZoneWithoutDatabase, SystemZoneIsTheCRuntimes) {
    SKIP_WITHOUT_RULES_IN_TZ();
    const ScopedEnvironmentVariable tz("TZ", kCentralEurope);
    const LocalTimeZone zone = LocalTimeZone::System();
    EXPECT_EQ(zone.ToUnixMilliseconds(kJuly15Noon2021), kJuly15Noon2021 - 2 * kHour);
    EXPECT_EQ(zone.ToUnixMilliseconds(kJanuary15Noon2021), kJanuary15Noon2021 - kHour);
}

// TZ as the C runtime reads it, on every system: a rule without summer time, but no zone name,
// which needs the database; where the C runtime follows no rules of summer time written out in
// TZ (Windows'), those are refused too.
TEST(ZoneWithoutDatabase, TzIsTakenAsTheCRuntimeReadsIt) {
    {
        const ScopedEnvironmentVariable tz("TZ", "JST-9");
        EXPECT_EQ(LocalTimeZone::System().ToUnixMilliseconds(kJuly15Noon2021),
                  kJuly15Noon2021 - 9 * kHour);
    }
    std::vector<std::string> refused = {":Europe/Moscow", "Europe/Moscow", "Not/AZone"};
#ifdef _WIN32
    refused.insert(refused.end(), {kCentralEurope, "<+0530>-5:30", "WAKT-12"});
#endif
    for (const std::string& value : refused) {
        SCOPED_TRACE(value);
        const ScopedEnvironmentVariable tz("TZ", value);
        try {
            LocalTimeZone::System();
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("TZ=\"" + value + "\""), std::string::npos)
                << error.what();
        }
    }
}

struct Change {
    std::int64_t local;  // a local time near a change of the clock
    const char* utc;     // the moment it stands for
};

// Each local time of `changes` gives its moment whatever was converted just before it: a summer
// time, a winter time or any of the others. The C runtime's own guess for a local time at a
// change (mktime) follows the times it converted last.
void ExpectOneMomentWhateverCameBefore(std::initializer_list<Change> changes) {
    const LocalTimeZone zone = LocalTimeZone::System();
    std::vector<std::int64_t> before = {kJuly15Noon2021, kJanuary15Noon2021};
    for (const Change& change : changes)
        before.push_back(change.local);
    for (const Change& change : changes) {
        for (const std::int64_t first : before) {
            SCOPED_TRACE(FormatIsoDateTime(CivilFromUnixMilliseconds(change.local)) + " after " +
                         FormatIsoDateTime(CivilFromUnixMilliseconds(first)));
            zone.ToUnixMilliseconds(first);
            EXPECT_EQ(
                FormatIsoDateTime(CivilFromUnixMilliseconds(zone.ToUnixMilliseconds(change.local))),
                change.utc);
        }
    }
}

TEST(ZoneWithoutDatabase, ClockChangesGiveOneMomentWhateverCameBefore) {
    SKIP_WITHOUT_RULES_IN_TZ();
    const ScopedEnvironmentVariable tz("TZ", kCentralEurope);
    constexpr std::int64_t kOctober26 = 1224979200000;  // 2008-10-26T00:00, the clock went back
    constexpr std::int64_t kMarch30 = 1206835200000;    // 2008-03-30T00:00, the clock went forward
    ExpectOneMomentWhateverCameBefore({
        {kOctober26 + 2 * kHour + kHour / 2, "2008-10-26T00:30:00"},  // twice: the earlier
        {kOctober26 + 3 * kHour - 1000, "2008-10-26T00:59:59"},
        {kOctober26 + 2 * kHour - 1000, "2008-10-25T23:59:59"},
        {kOctober26 + 3 * kHour, "2008-10-26T02:00:00"},
        {kMarch30 + 2 * kHour + kHour / 2, "2008-03-30T01:30:00"},  // skipped: shown as 03:30
        {kMarch30 + 2 * kHour - 1000, "2008-03-30T00:59:59"},
        {kMarch30 + 3 * kHour, "2008-03-30T01:00:00"},
    });
}

// US Eastern time, which in 2008 went forward from 02:00 to 03:00 on March 9 and back from 02:00
// to 01:00 on November 2: by the rules written out, or on Windows by its C runtime's own rules,
// which are those of the United States.
TEST(ZoneWithoutDatabase, ClockChangesOfUsEasternTimeGiveOneMomentWhateverCameBefore) {
#ifdef _WIN32
    const ScopedEnvironmentVariable tz("TZ", "XST5XDT");
#else
    const ScopedEnvironmentVariable tz("TZ", "XST5XDT,M3.2.0,M11.1.0");
#endif
    constexpr std::int64_t kNovember2 = 1225584000000;  // 2008-11-02T00:00
    constexpr std::int64_t kMarch9 = 1205020800000;     // 2008-03-09T00:00
    ExpectOneMomentWhateverCameBefore({
        {kNovember2 + kHour + kHour / 2, "2008-11-02T05:30:00"},  // twice: the earlier
        {kNovember2 + 2 * kHour - 1000, "2008-11-02T05:59:59"},
        {kNovember2 + kHour - 1000, "2008-11-02T04:59:59"},
        {kNovember2 + 2 * kHour, "2008-11-02T07:00:00"},
        {kMarch9 + 2 * kHour + kHour / 2, "2008-03-09T07:30:00"},  // skipped: shown as 03:30
        {kMarch9 + 2 * kHour - 1000, "2008-03-09T06:59:59"},
        {kMarch9 + 3 * kHour, "2008-03-09T07:00:00"},
    });
}

}  // namespace
}  // namespace varnok::interop
