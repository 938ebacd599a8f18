#include "interop/time/local_time_zone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interop/matching/message_filter.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "zone_history_cases.h"

namespace varnok::interop {
namespace {

std::int64_t At(std::string_view isoDateTime) {
    return ParseLocalDateTime(isoDateTime);
}

struct ConversionCase {
    const char* zone;
    const char* local;  // the stored time
    const char* utc;    // the moment it stands for
};

// Berlin set its clocks forward from 02:00 to 03:00 on 2021-03-28 and back from 03:00 to 02:00
// on 2021-10-31.
constexpr ConversionCase kConversions[] = {
    {"Europe/Berlin", "2021-01-15T12:00", "2021-01-15T11:00"},
    {"Europe/Berlin", "2021-07-15T12:00", "2021-07-15T10:00"},
    {"Europe/Berlin", "2021-03-28T01:59:59", "2021-03-28T00:59:59"},
    {"Europe/Berlin", "2021-03-28T02:30", "2021-03-28T01:30"},  // skipped: shown as 03:30
    {"Europe/Berlin", "2021-03-28T03:30", "2021-03-28T01:30"},
    {"Europe/Berlin", "2021-10-31T01:59:59", "2021-10-30T23:59:59"},
    {"Europe/Berlin", "2021-10-31T02:30", "2021-10-31T00:30"},  // twice: the earlier
    {"Europe/Berlin", "2021-10-31T03:00", "2021-10-31T02:00"},
    {"Europe/Moscow", "2012-07-01T12:00", "2012-07-01T08:00"},  // four hours ahead all year then
    {"Asia/Kolkata", "2021-03-28T02:30", "2021-03-27T21:00"},   // no summer time
    {"Etc/GMT-3", "2021-10-31T02:30", "2021-10-30T23:30"},
    {"UTC", "2021-03-28T02:30", "2021-03-28T02:30"},
    {"+03:00", "2021-03-28T02:30", "2021-03-27T23:30"},
    {"+0300", "2021-03-28T02:30", "2021-03-27T23:30"},
    {"+3", "2021-03-28T02:30", "2021-03-27T23:30"},
    {"-05:30", "2021-03-28T02:30", "2021-03-28T08:00"},
    {"+18:00", "2021-03-28T18:00", "2021-03-28T00:00"},
};

TEST(LocalTimeZone, ConvertsStoredLocalTimes) {
    for (const ConversionCase& test : kConversions) {
        SCOPED_TRACE(std::string(test.zone) + " " + test.local);
        EXPECT_EQ(LocalTimeZone::Named(test.zone).ToUnixMilliseconds(At(test.local)), At(test.utc));
    }
}

TEST(LocalTimeZone, KeepsMillisecondsAndConvertsFarDates) {
    const LocalTimeZone berlin = LocalTimeZone::Named("Europe/Berlin");
    EXPECT_EQ(berlin.ToUnixMilliseconds(At("2021-07-15T12:00") + 123),
              At("2021-07-15T10:00") + 123);
    EXPECT_EQ(berlin.ToUnixMilliseconds(0), -3'600'000);
    // Past the years the zone library holds, the rules of the last day it holds apply.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(berlin.ToUnixMilliseconds(kMax), kMax - 3'600'000);
    EXPECT_EQ(LocalTimeZone::Named("UTC").ToUnixMilliseconds(kMax), kMax);
    EXPECT_THROW(LocalTimeZone::Named("-01:00").ToUnixMilliseconds(kMax), Error);
}

TEST(LocalTimeZone, RefusesWhatIsNoZone) {
    for (const char* name :
         {"", "Europe/Nowhere", "+3:00", "+03:60", "+19", "+1:2", "03:00", "+03:00:00", "-",
          "Europe", "zone.tab", "right/Europe/Moscow", "Europe//Moscow", "./Europe/Moscow",
          "../zoneinfo/Europe/Moscow", "/usr/share/zoneinfo/Europe/Moscow"}) {
        SCOPED_TRACE(name);
        try {
            LocalTimeZone::Named(name);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + name + "\""),
                      std::string::npos)
                << error.what();
        }
    }
}

// TZ in the forms the C library reads: a zone file by name (in TZDIR's folder, else the
// system's) or path, or a rule written out; each with or without a leading ':'. The C library
// takes what it cannot read as UTC without a word; here that is an error naming TZ's value.
class TzForms : public ::testing::Test {
  protected:
    struct Tz {
        std::string tz;
        std::optional<std::string> tzdir;  // nullopt: TZDIR not set
    };

    testing::TempDir folder_;
    const std::string zones_ = folder_.Path().string() + "/zones";
    // A copy of Berlin's zone file outside the zone folder, and a file that is no zone file.
    const std::string copy_ = folder_.Write("zones/Berlin", ZoneFile("Europe/Berlin"));
    const std::string notAZone_ = folder_.Write("zones/notes.txt", std::vector<std::uint8_t>{'T'});

  private:
    static std::vector<std::uint8_t> ZoneFile(const std::string& name) {
        const std::string bytes = testing::ReadFile("/usr/share/zoneinfo/" + name);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(TzForms, GiveTheZoneTheyName) {
    const struct {
        Tz tz;
        const char* summer;  // the UTC time of day of 2021-07-15T12:00 local
        const char* winter;  // the UTC time of day of 2021-01-15T12:00 local
    } cases[] = {
        {{":Europe/Berlin", {}}, "10:00", "11:00"},
        {{"Europe/Berlin", {}}, "10:00", "11:00"},
        {{"/usr/share/zoneinfo/Asia/Tokyo", {}}, "03:00", "03:00"},
        {{":/usr/share/zoneinfo/Asia/Tokyo", {}}, "03:00", "03:00"},
        {{"/usr/share/zoneinfo/posixrules", {}}, "16:00", "17:00"},
        {{copy_, {}}, "10:00", "11:00"},
        {{":" + copy_, {}}, "10:00", "11:00"},
        {{"Berlin", zones_}, "10:00", "11:00"},
        {{"JST-9", {}}, "03:00", "03:00"},
        {{":JST-9", {}}, "03:00", "03:00"},
        {{"MSK-3", {}}, "09:00", "09:00"},
        {{"<+0530>-5:30", {}}, "06:30", "06:30"},
        {{"CET-1CEST,M3.5.0,M10.5.0/3", {}}, "10:00", "11:00"},
        {{"CET-1CEST-2,J86/2,J304/3", {}}, "10:00", "11:00"},
        {{"XST5XDT", {}}, "16:00", "17:00"},  // summer time by the C library's default rules
        {{"", {}}, "12:00", "12:00"},
        {{":", {}}, "12:00", "12:00"},
        {{"UTC", {}}, "12:00", "12:00"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("TZ=\"" + test.tz.tz + "\" TZDIR=" + test.tz.tzdir.value_or("(not set)"));
        const testing::ScopedEnvironmentVariable tz("TZ", test.tz.tz);
        const testing::ScopedEnvironmentVariable tzdir("TZDIR", test.tz.tzdir);
        const LocalTimeZone zone = LocalTimeZone::System();
        EXPECT_EQ(zone.ToUnixMilliseconds(At("2021-07-15T12:00")),
                  At(std::string("2021-07-15T") + test.summer));
        EXPECT_EQ(zone.ToUnixMilliseconds(At("2021-01-15T12:00")),
                  At(std::string("2021-01-15T") + test.winter));
    }
}

TEST_F(TzForms, ThatNameNoZoneAreRefused) {
    const Tz cases[] = {
        {"Not/AZone", {}},
        {":/nonexistent", {}},
        {"Europe/Nowhere", {}},
        {"Europe", {}},  // a folder
        {notAZone_, {}},
        {"notes.txt", zones_},
        {"Europe/Berlin", zones_},  // not in TZDIR's folder
        {"JST", {}},                // no offset
        {"JS-9", {}},               // a name of two letters
        {"MSK-25", {}},             // more than 24 hours
        {"+03:00", {}},             // an offset as --timezone takes it, not as TZ does
        {"CET-1CEST,M3.5.0", {}},
        {"CET-1CEST,M13.5.0,M10.5.0/3", {}},
        {"CET-1CEST,M3.5.0,M10.5.0/3 ", {}},
    };
    for (const Tz& test : cases) {
        SCOPED_TRACE("TZ=\"" + test.tz + "\" TZDIR=" + test.tzdir.value_or("(not set)"));
        const testing::ScopedEnvironmentVariable tz("TZ", test.tz);
        const testing::ScopedEnvironmentVariable tzdir("TZDIR", test.tzdir);
        try {
            LocalTimeZone::System();
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("TZ=\"" + test.tz + "\""), std::string::npos)
                << error.what();
        }
    }
}

// The C library reads the same zone files with its own reader: the table of the zones' history,
// which the Windows build is tested with too, holds its answers.
TEST(ZoneHistory, CasesAreTheCLibrarysAnswers) {
    for (const ZoneHistoryCase& test : kZoneHistoryCases) {
        SCOPED_TRACE(std::string(test.zone) + " " + test.local);
        const testing::ScopedEnvironmentVariable tz("TZ", test.zone);
        const std::int64_t local = At(test.local);
        EXPECT_EQ(local - CRuntimeZoneRules()->OffsetAt(local), At(test.utc));
    }
}

// Every zone of the database, read by our reader and by the C library's: the same offset at noon
// of each month's 1st and 16th from 1971 (the C runtime's clock begins in 1970) until 2037, where
// the zone files' changes end.
TEST(ZoneHistory, EveryZoneAgreesWithTheCLibrary) {
    const std::filesystem::path folder = kZoneFileFolder;
    int zones = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        if (!entry.is_regular_file() || name.starts_with("right/") || name.starts_with("posix") ||
            name == "localtime" || name.find('.') != name.npos || name == "leapseconds") {
            continue;
        }
        SCOPED_TRACE(name);
        const testing::ScopedEnvironmentVariable tz("TZ", name);
        const auto library = CRuntimeZoneRules();
        const auto ours = FindZoneRules(name);
        int differences = 0;
        for (int year = 1971; year < 2037 && differences < 3; ++year) {
            for (int month = 1; month <= 12; ++month) {
                for (const char* day : {"-01T12:00", "-16T12:00"}) {
                    const std::string date = std::to_string(year) + "-" + (month < 10 ? "0" : "") +
                                             std::to_string(month) + day;
                    const std::int64_t local = At(date);
                    if (ours->OffsetAt(local) != library->OffsetAt(local)) {
                        ADD_FAILURE() << date;
                        ++differences;
                    }
                }
            }
        }
        ++zones;
    }
    EXPECT_GT(zones, 400);
}

TEST(LocalTimeZone, WithoutTzTheSystemZoneIsUsed) {
    const testing::ScopedEnvironmentVariable tz("TZ", std::nullopt);
    EXPECT_NO_THROW(LocalTimeZone::System().ToUnixMilliseconds(At("2021-07-15T12:00")));
}

}  // namespace
}  // namespace varnok::interop
