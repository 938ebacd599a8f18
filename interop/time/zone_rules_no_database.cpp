// Zone rules for a build without a zone database (Windows): zone names and zone files are
// refused, and the system's zone is the one the C runtime applies to local times.
#include "interop/time/zone_rules.h"
#include "platform/errors.h"

namespace varnok::interop {

std::shared_ptr<const ZoneRules> FindZoneRules(const std::string& name) {
    throw Error("time zone names such as \"" + name +
                "\" need a zone database, which this build of Varnok does not have; give UTC "
                "or an offset such as +03:00");
}

std::shared_ptr<const ZoneRules> TzZoneFileRules(const std::string& path) {
    throw Error("the zone file \"" + path +
                "\" needs a zone database, which this build of Varnok does not have");
}

SystemZone SystemZoneRules() {
    return {CRuntimeZoneRules(), {}};
}

}  // namespace varnok::interop
