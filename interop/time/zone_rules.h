#pragma once
// The seam between the time zone handling and a zone database. Built with one of
// zone_rules_database.cpp (the IANA zone database's files, read by zone_file.h) with
// system_zone_posix.cpp or system_zone_windows.cpp (where the database is and which zone the
// system is set to), or zone_rules_no_database.cpp (no database: zone names and zone files are
// refused and the system's zone comes from the C runtime); and always with
// zone_rules_c_runtime.cpp (the C runtime's own zone).

#include <cstdint>
#include <memory>
#include <string>

namespace varnok::interop {

/// A zone's rules for turning its local times into moments.
class ZoneRules {
  public:
    virtual ~ZoneRules() = default;
    /// The offset from UTC in milliseconds that the zone's local time `localMs` (milliseconds
    /// since 1970-01-01 00:00:00 on the zone's clock) has. For a local time that occurs twice
    /// (the clock was set back) the offset of the earlier moment; for one that never occurs (the
    /// clock was set forward) the offset before the change, so the moment lies as far after the
    /// change as the local time lies after its start. Throws Error when the rules cannot tell.
    /// May be called from several threads at once.
    virtual std::int64_t OffsetAt(std::int64_t localMs) const = 0;
};

/// The folder of zone files that the C library reads a zone name of TZ from when TZDIR is not
/// set, and the zone database is read from on Linux.
inline constexpr const char* kZoneFileFolder = "/usr/share/zoneinfo";

/// The folder of the zone database's files, a file for each zone by its name: kZoneFileFolder on
/// Linux, the folder "zoneinfo" beside the program on Windows.
std::string ZoneDatabaseFolder();

/// Why the zone database cannot be read (it is missing), in the program's words; empty when it
/// can.
std::string MissingZoneDatabase();

/// The rules of the zone named `name` (an IANA name such as "Europe/Moscow"). Throws Error
/// naming it when there is no such zone or no database to look it up in.
std::shared_ptr<const ZoneRules> FindZoneRules(const std::string& name);

/// The rules of the zone file (TZif) at `path`, which the environment variable TZ names; those of
/// the C runtime, which reads the same file, for one whose clock counts leap seconds. Throws
/// Error naming `path` when the file cannot be read or this build reads no zone files.
std::shared_ptr<const ZoneRules> TzZoneFileRules(const std::string& path);

/// The zone the system is set to.
struct SystemZone {
    std::shared_ptr<const ZoneRules> rules;
    /// Why the rules are not the zone's history, when they are not (empty when they are): the C
    /// runtime's stand in for the zone's, which apply this year's rules of summer time to every
    /// year.
    std::string note;
};

/// The system's zone, for a process without TZ: on Linux the zone file /etc/localtime (UTC when
/// there is none); on Windows the IANA zone of the zone Windows is set to, else the C runtime's,
/// with a note. Throws Error when the system's zone cannot be told.
SystemZone SystemZoneRules();

/// The rules the C runtime applies to local times: those of TZ as it reads it, else the
/// system's zone. The runtime's zone is the whole process's; it is read again by this call.
std::shared_ptr<const ZoneRules> CRuntimeZoneRules();

}  // namespace varnok::interop
