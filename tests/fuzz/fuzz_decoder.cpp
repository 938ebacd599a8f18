// libFuzzer target: any bytes as a backup file's content. A crash, a sanitizer report, or the
// reader (with the trace or without it) disagreeing with the slow decoder written from the
// format's steps is a finding; keep each one in tests/format/regressions.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "format/backup_reader.h"
#include "support/slow_decoder.h"
#include "support/stale_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One reader for every input, as the viewer keeps one: what a read leaves behind in the
    // reader must not change the next read.
    static varnok::BackupReader reader;
    static const varnok::MessageView before = varnok::testing::StaleView();
    const std::string differences =
        varnok::testing::DifferencesFromSlowDecoder(reader, std::span(data, size), before);
    if (!differences.empty()) {
        std::fprintf(stderr, "the reader and the slow decoder differ in:\n%s", differences.c_str());
        std::abort();
    }
    return 0;
}
