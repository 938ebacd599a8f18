#pragma once
// The C runtime's local clock: the zone of the environment variable TZ as the C runtime reads it,
// else the system's. One zone for the whole process. One source file per platform:
// c_runtime_clock_posix.cpp (localtime_r) and c_runtime_clock_windows.cpp (_localtime64_s).

#include <cstdint>
#include <optional>

namespace varnok::interop {

/// Whether the C runtime reads TZ written as a rule in every form POSIX gives it
/// ("CET-1CEST,M3.5.0,M10.5.0/3", "<+0530>-5:30"); Windows' reads no more than a name of three
/// letters and an offset, and maybe a name of summer time, to which it applies its own rules.
bool CRuntimeReadsPosixTzRules();

/// Makes the C runtime read TZ again (tzset), so that a TZ set since the last call applies.
void ReloadCRuntimeZone();

/// The offset from UTC in seconds of the C runtime's local clock at the moment `unixSeconds`
/// (seconds since 1970 UTC); nullopt when the runtime cannot convert that moment. Safe to call
/// from several threads at once.
std::optional<std::int64_t> CRuntimeUtcOffset(std::int64_t unixSeconds);

}  // namespace varnok::interop
