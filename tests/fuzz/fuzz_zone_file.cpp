// libFuzzer target: any bytes as a zone file. A crash, a sanitizer report, or an offset beyond
// what a zone file can hold for any local time is a finding; bytes that are no zone file must
// be refused with an Error.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

#include "interop/time/zone_file.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnok::interop::ZoneFile file;
    try {
        file = varnok::interop::ParseZoneFile(std::span(data, size), "fuzz");
    } catch (const varnok::Error&) {
        return 0;
    }
    constexpr std::int64_t kLargestOffsetMs = 26 * 3'600'000;
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    for (const std::int64_t local : {kMin, kMin + 1, std::int64_t{-1}, std::int64_t{0},
                                     std::int64_t{1'199'145'600'000}, kMax - 1, kMax}) {
        const std::int64_t offset = file.rules->OffsetAt(local);
        if (offset <= -kLargestOffsetMs || offset >= kLargestOffsetMs) {
            std::fprintf(stderr, "offset %lld at %lld\n", static_cast<long long>(offset),
                         static_cast<long long>(local));
            std::abort();
        }
    }
    return 0;
}
