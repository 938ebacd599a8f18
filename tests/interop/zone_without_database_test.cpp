// The time zones of a build without a zone database, as on Windows: UTC and fixed offsets work,
// a zone name is refused with a clear reason, and the system's zone is the C runtime's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "interop/local_time_zone.h"
#include "reader/errors.h"

namespace varnok::interop {
namespace {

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

TEST(ZoneWithoutDatabase, SystemZoneIsTheCRuntimes) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' C runtime reads no rules of summer time from TZ, so a test cannot "
                    "set the zone it follows";
#else
    // Rules written out in TZ, which the C runtime follows: Central European time.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const LocalTimeZone zone = LocalTimeZone::System();
    EXPECT_EQ(zone.ToUnixMilliseconds(kJuly15Noon2021), kJuly15Noon2021 - 2 * kHour);
    EXPECT_EQ(zone.ToUnixMilliseconds(kJanuary15Noon2021), kJanuary15Noon2021 - kHour);
    unsetenv("TZ");
#endif
}

}  // namespace
}  // namespace varnok::interop
