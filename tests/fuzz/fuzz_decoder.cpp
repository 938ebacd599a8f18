// libFuzzer target: any bytes as a backup file's content. A crash, a sanitizer report, or the
// traced and untraced reads disagreeing is a finding; keep each one in tests/reader/regressions.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "reader/backup_reader.h"
#include "reader/errors.h"

namespace {

bool Decode(std::span<const std::uint8_t> bytes, varnok::TraceMode trace,
            varnok::MessageView& view) {
    static varnok::BackupReader reader;
    try {
        reader.DecodeRecord(bytes, view, trace);
        return true;
    } catch (const varnok::Error&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    varnok::MessageView traced;
    varnok::MessageView untraced;
    const bool tracedDecoded = Decode(bytes, varnok::TraceMode::Build, traced);
    const bool untracedDecoded = Decode(bytes, varnok::TraceMode::Skip, untraced);
    traced.Trace.clear();
    if (tracedDecoded != untracedDecoded || !(traced == untraced))
        std::abort();
    return 0;
}
