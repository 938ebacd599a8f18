/*
 * Turns Unix millisecond counts into civil date and time and checks both written forms of each
 * against literals. Every row takes the same path: one conversion, then the display and the ISO
 * formatter on that single result.
 */
#include "format/date_time.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

struct MomentCase {
    std::int64_t milliseconds;
    const char* display;
    const char* iso;
};

TEST(DateTime, FormatsMillisecondsSince1970) {
    // Day, hour, minute and second keep two digits while the display month is unpadded. Counts
    // below zero round down: -1 is 23:59:59 of the day before, not 00:00:00.
    const MomentCase cases[] = {
        {0, "00:00:00 01.1.1970", "1970-01-01T00:00:00"},
        {1199145600000, "00:00:00 01.1.2008", "2008-01-01T00:00:00"},
        {999, "00:00:00 01.1.1970", "1970-01-01T00:00:00"},  // fractions are dropped
        {951827696999, "12:34:56 29.2.2000", "2000-02-29T12:34:56"},
        {1709251199000, "23:59:59 29.2.2024", "2024-02-29T23:59:59"},
        {4107542400000, "00:00:00 01.3.2100", "2100-03-01T00:00:00"},  // 2100 is no leap year
        {253402300799999, "23:59:59 31.12.9999", "9999-12-31T23:59:59"},
        {253402300800000, "00:00:00 01.1.10000", "+10000-01-01T00:00:00"},
        {INT64_MAX, "07:12:55 17.8.292278994", "+292278994-08-17T07:12:55"},
        {-1, "23:59:59 31.12.1969", "1969-12-31T23:59:59"},
        {-62167219200000, "00:00:00 01.1.0000", "0000-01-01T00:00:00"},
        {-62198755200000, "00:00:00 01.1.-001", "-001-01-01T00:00:00"},  // the sign among four
    };
    for (const MomentCase& c : cases) {
        const CivilDateTime moment = CivilFromUnixMilliseconds(c.milliseconds);
        // The streamed count tells which row failed.
        EXPECT_EQ(FormatDisplayDateTime(moment), c.display) << c.milliseconds;
        EXPECT_EQ(FormatIsoDateTime(moment), c.iso) << c.milliseconds;
    }
}

}  // namespace
}  // namespace varnok
