#pragma once
// Zone files (TZif, RFC 8536), as the IANA zone database is compiled into them: the moments at
// which a zone changed its clock and the offset from UTC it kept after each. The one reader of
// zone files on every platform: Debian's folder of them on Linux, the copy of it shipped beside
// the programs on Windows.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace varnok::interop {

class ZoneRules;

/// What a zone file holds of a zone.
struct ZoneFile {
    std::shared_ptr<const ZoneRules> rules;
    /// The file's clock counts leap seconds (the zones of "right/"): its moments are not those of
    /// UTC as the programs count it, so only the C library should read it.
    bool countsLeapSeconds = false;
};

/// The largest zone file read; the largest of the database is under 4 KiB.
inline constexpr std::size_t kLargestZoneFile = 64 * 1024;

/// The zone in the bytes of a zone file. `path` names the file in the message of the Error thrown
/// when the bytes are no zone file or one this reader cannot take. Past the file's last change of
/// the clock (2037 in the database's files) the offset of that change holds; before its first,
/// the file's first offset.
ZoneFile ParseZoneFile(std::span<const std::uint8_t> bytes, const std::string& path);

/// ParseZoneFile of the file at `path`. Throws FileError when it cannot be read, Error when it is
/// no zone file.
ZoneFile ReadZoneFile(const std::string& path);

/// Whether the file at `path` can be read and begins as a zone file does ("TZif").
bool IsZoneFile(const std::string& path);

}  // namespace varnok::interop
