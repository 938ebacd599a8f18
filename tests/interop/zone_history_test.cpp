// The zones' history, read from the zone database that each build carries or finds: the same
// table on Linux and on Windows.
#include <gtest/gtest.h>

#include <string>

#include "interop/matching/message_filter.h"
#include "interop/time/local_time_zone.h"
#include "zone_history_cases.h"

namespace varnok::interop {
namespace {

TEST(ZoneHistory, NamedZonesFollowTheirHistory) {
    for (const ZoneHistoryCase& test : kZoneHistoryCases) {
        SCOPED_TRACE(std::string(test.zone) + " " + test.local);
        EXPECT_EQ(
            LocalTimeZone::Named(test.zone).ToUnixMilliseconds(ParseLocalDateTime(test.local)),
            ParseLocalDateTime(test.utc));
    }
}

}  // namespace
}  // namespace varnok::interop
