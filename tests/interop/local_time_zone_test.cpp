#include "interop/local_time_zone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "interop/message_filter.h"
#include "reader/errors.h"

namespace varnok::interop {
namespace {

std::int64_t At(const char* isoDateTime) {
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
         {"", "Europe/Nowhere", "+3:00", "+03:60", "+19", "+1:2", "03:00", "+03:00:00", "-"}) {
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

TEST(LocalTimeZone, SystemZoneFollowsTzWhenItNamesAZone) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", ":Europe/Berlin", 1);
    const std::int64_t converted =
        LocalTimeZone::System().ToUnixMilliseconds(At("2021-07-15T12:00"));
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    EXPECT_EQ(converted, At("2021-07-15T10:00"));
}

}  // namespace
}  // namespace varnok::interop
