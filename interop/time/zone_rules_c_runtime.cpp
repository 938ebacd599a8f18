// Zone rules from the C runtime's local clock (c_runtime_clock.h): the zone of TZ as the C
// runtime reads it, else the system's. The runtime is asked only for the offset at a moment,
// which has one answer; a local time is resolved here, so that one that occurs twice or never
// gives the same moment whatever the runtime converted before.
#include <algorithm>

#include "format/date_time.h"
#include "interop/time/c_runtime_clock.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

// The moments every C runtime can convert lie between 1970 and 3000 (Windows); local times are
// held a day inside, 1970-01-02 to 2999-12-31, as the offsets a day before and after are asked.
constexpr std::int64_t kFirstLocalMs = 86'400'000;
constexpr std::int64_t kLastLocalMs = 32'503'593'600'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t OffsetOfMoment(std::int64_t unixSeconds) {
    if (const auto offset = CRuntimeUtcOffset(unixSeconds))
        return *offset;
    throw Error("the system cannot tell its offset from UTC at " +
                FormatIsoDateTime(
                    CivilFromUnixMilliseconds(std::max<std::int64_t>(unixSeconds * 1000, 0))) +
                " UTC");
}

class CRuntimeRules : public ZoneRules {
  public:
    // The offsets in force a day before and a day after the local time are the ones it can
    // have (the zone changes its clock at most once within two days). An offset is the local
    // time's when the moment it gives has that offset: both are when the local time occurs
    // twice, neither when it was skipped.
    std::int64_t OffsetAt(std::int64_t localMs) const override {
        const std::int64_t local = std::clamp(localMs, kFirstLocalMs, kLastLocalMs) / 1000;
        const std::int64_t before = OffsetOfMoment(local - kSecondsPerDay);
        const std::int64_t after = OffsetOfMoment(local + kSecondsPerDay);
        const bool beforeHolds = OffsetOfMoment(local - before) == before;
        const bool afterHolds = after != before && OffsetOfMoment(local - after) == after;
        std::int64_t offset = before;  // also for a skipped local time: the offset before
        if (beforeHolds && afterHolds)
            offset = std::max(before, after);  // the earlier moment has the larger offset
        else if (afterHolds)
            offset = after;
        return offset * 1000;
    }
};

}  // namespace

std::shared_ptr<const ZoneRules> CRuntimeZoneRules() {
    ReloadCRuntimeZone();
    return std::make_shared<CRuntimeRules>();
}

}  // namespace varnok::interop
