// Zone rules from the IANA zone database, a folder of zone files (zone_file.h) that
// ZoneDatabaseFolder names: the system's on Linux, the copy shipped beside the programs on
// Windows.
#include <string_view>

#include "interop/time/zone_file.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"
#include "platform/native_path.h"

namespace varnok::interop {

namespace {

// A zone's name as the database spells it: names of letters, digits, '_', '-' and '+' between
// single '/' ("America/Port-au-Prince", "Etc/GMT+3"), none of them "." or "..". Nothing else can
// lead outside the database's folder.
bool IsZoneName(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t at = 0; at <= name.size(); ++at) {
        if (at == name.size() || name[at] == '/') {
            const std::string_view part = name.substr(start, at - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            start = at + 1;
            continue;
        }
        const char c = name[at];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '+')
            return false;
    }
    return true;
}

const char kHowToName[] =
    "give an IANA name such as Europe/Moscow, UTC or an offset such as +03:00";

}  // namespace

std::string MissingZoneDatabase() {
    const std::string folder = ZoneDatabaseFolder();
    std::string reason;
    if (KindOfPath(folder, reason) == PathKind::Folder)
        return {};
    return "the zone database \"" + folder + "\" is missing (" +
           (reason.empty() ? "not a folder" : reason) + ")";
}

std::shared_ptr<const ZoneRules> FindZoneRules(const std::string& name) {
    if (const std::string missing = MissingZoneDatabase(); !missing.empty())
        throw Error("time zone names such as \"" + name + "\" need " + missing + "; " + kHowToName);
    const std::string path = JoinPath(ZoneDatabaseFolder(), name);
    if (!IsZoneName(name) || !IsZoneFile(path))
        throw Error("unknown time zone \"" + name + "\"; " + kHowToName);
    try {
        const ZoneFile file = ReadZoneFile(path);
        if (!file.countsLeapSeconds)
            return file.rules;
    } catch (const Error& error) {
        throw Error("cannot use the time zone \"" + name + "\": " + error.what());
    }
    throw Error("the time zone \"" + name +
                "\" counts leap seconds, which times in backups do "
                "not; " +
                kHowToName);
}

std::shared_ptr<const ZoneRules> TzZoneFileRules(const std::string& path) {
    const ZoneFile file = ReadZoneFile(path);
    // A clock that counts leap seconds ("right/..."): the C runtime reads the same file and
    // knows them.
    return file.countsLeapSeconds ? CRuntimeZoneRules() : file.rules;
}

}  // namespace varnok::interop
