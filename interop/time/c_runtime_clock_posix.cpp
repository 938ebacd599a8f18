// The C runtime's local clock on POSIX systems: localtime_r and the offset it reports.
#include <ctime>

#include "interop/time/c_runtime_clock.h"

namespace varnok::interop {

bool CRuntimeReadsPosixTzRules() {
    return true;
}

void ReloadCRuntimeZone() {
    tzset();
}

std::optional<std::int64_t> CRuntimeUtcOffset(std::int64_t unixSeconds) {
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return std::nullopt;
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

}  // namespace varnok::interop
