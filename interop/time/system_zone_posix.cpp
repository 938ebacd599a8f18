// Where the zone database is and which zone the system is set to, on Linux: the system's folder
// of zone files, and the zone file /etc/localtime, which the C library reads too.
#include "interop/time/zone_rules.h"
#include "platform/errors.h"
#include "platform/native_path.h"

namespace varnok::interop {

namespace {

constexpr char kSystemZoneFile[] = "/etc/localtime";

class UtcRules : public ZoneRules {
  public:
    std::int64_t OffsetAt(std::int64_t) const override { return 0; }
};

}  // namespace

std::string ZoneDatabaseFolder() {
    return kZoneFileFolder;
}

SystemZone SystemZoneRules() {
    std::string reason;
    // A system set to no zone at all keeps UTC, as the C library does.
    if (KindOfPath(kSystemZoneFile, reason) == PathKind::Unreachable)
        return {std::make_shared<UtcRules>(), {}};
    try {
        return {TzZoneFileRules(kSystemZoneFile), {}};
    } catch (const Error& error) {
        throw Error(std::string("cannot tell the system's time zone (") + error.what() +
                    "); give one with --timezone");
    }
}

}  // namespace varnok::interop
