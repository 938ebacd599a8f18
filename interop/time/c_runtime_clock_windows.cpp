// The C runtime's local clock on Windows: _localtime64_s, and the local time read back as UTC
// by _mkgmtime64 for the offset.
#include <ctime>

#include "interop/time/c_runtime_clock.h"

namespace varnok::interop {

bool CRuntimeReadsPosixTzRules() {
    return false;
}

void ReloadCRuntimeZone() {
    _tzset();
}

std::optional<std::int64_t> CRuntimeUtcOffset(std::int64_t unixSeconds) {
    const __time64_t moment = unixSeconds;
    std::tm local{};
    if (_localtime64_s(&local, &moment) != 0)
        return std::nullopt;
    const __time64_t localAsUtc = _mkgmtime64(&local);
    if (localAsUtc == -1)
        return std::nullopt;
    return static_cast<std::int64_t>(localAsUtc - moment);
}

}  // namespace varnok::interop
