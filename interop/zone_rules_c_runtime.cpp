// Zone rules for a build without a zone database (Windows): zone names are refused, and the
// system's zone is the one the C runtime applies to local times.
#include <algorithm>
#include <ctime>

#include "interop/zone_rules.h"
#include "reader/date_time.h"
#include "reader/errors.h"

namespace varnok::interop {

namespace {

// The local times every C runtime can turn into moments, 1970-01-02 to 2999-12-31.
constexpr std::int64_t kFirstLocalMs = 86'400'000;
constexpr std::int64_t kLastLocalMs = 32'503'593'600'000;

class CRuntimeZoneRules : public ZoneRules {
  public:
    std::int64_t OffsetAt(std::int64_t localMs) const override {
        const std::int64_t clampedMs = std::clamp(localMs, kFirstLocalMs, kLastLocalMs);
        const CivilDateTime civil = CivilFromUnixMilliseconds(clampedMs);
        std::tm local{};
        local.tm_year = static_cast<int>(civil.year - 1900);
        local.tm_mon = civil.month - 1;
        local.tm_mday = civil.day;
        local.tm_hour = civil.hour;
        local.tm_min = civil.minute;
        local.tm_sec = civil.second;
        local.tm_isdst = -1;  // the runtime decides whether summer time applies
        const std::time_t moment = std::mktime(&local);
        if (moment == static_cast<std::time_t>(-1))
            throw Error("the system cannot convert local time " + FormatIsoDateTime(civil));
        return (clampedMs / 1000 - static_cast<std::int64_t>(moment)) * 1000;
    }
};

}  // namespace

std::shared_ptr<const ZoneRules> FindZoneRules(const std::string& name) {
    throw Error("time zone names such as \"" + name +
                "\" need a zone database, which this build of Varnok does not have; give UTC "
                "or an offset such as +03:00");
}

std::shared_ptr<const ZoneRules> SystemZoneRules() {
    return std::make_shared<CRuntimeZoneRules>();
}

}  // namespace varnok::interop
