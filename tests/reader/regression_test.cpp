// Inputs that once went wrong, or that push the decoder to its limits: each must decode, or fail
// with the core's own error, the same way with and without the trace.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "reader/backup_reader.h"
#include "reader/errors.h"
#include "support/backup_builder.h"

namespace varnok {
namespace {

using testing::BackupSpec;
using testing::Bytes;
using testing::MmsPart;

struct Outcome {
    MessageView view;
    std::string error;
};

Outcome DecodeWith(const Bytes& bytes, TraceMode trace) {
    Outcome outcome;
    try {
        BackupReader().DecodeRecord(bytes, outcome.view, trace);
    } catch (const Error& error) {
        outcome.error = error.what();
    }
    outcome.view.Trace.clear();
    return outcome;
}

void ExpectDecodesAlikeWithAndWithoutTrace(const Bytes& bytes) {
    const Outcome traced = DecodeWith(bytes, TraceMode::Build);
    const Outcome untraced = DecodeWith(bytes, TraceMode::Skip);
    EXPECT_EQ(traced.error, untraced.error);
    EXPECT_EQ(traced.view, untraced.view);
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

TEST(Regressions, StoredInputsDecodeOrFailCleanly) {
    for (const char* folder : {VARNOK_REGRESSION_DIR, VARNOK_SAMPLES_DIR}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".sms" && entry.path().extension() != ".bin")
                continue;
            SCOPED_TRACE(entry.path().string());
            ExpectDecodesAlikeWithAndWithoutTrace(ReadFile(entry.path()));
        }
    }
}

BackupSpec ManyPartsAtOnePlace() {
    // 255 parts of size 0 all start at the same byte, so each reads the same long text and the
    // same long packed run again: the most work one file can ask for.
    BackupSpec spec;
    spec.text.clear();
    MmsPart part = MmsPart::Text(std::u16string(30000, u'\u0444'));
    part.declaredSize = 0;
    spec.parts.assign(255, part);
    return spec;
}

TEST(Regressions, ExtremeInputsDecodeOrFailCleanly) {
    BackupSpec packedRun;
    packedRun.text.clear();
    packedRun.parts.assign(40, MmsPart::Packed(std::string(1400, 'z')));

    BackupSpec shortTable;
    shortTable.text.clear();
    shortTable.parts = {MmsPart::Text(u"a"), MmsPart::Packed("b")};
    shortTable.declaredPartCount = 255;

    const Bytes cases[] = {
        Bytes(BackupReader::RecordBufferSize, 0x00),
        Bytes(BackupReader::RecordBufferSize + 5000, 0xFF),
        Bytes(BackupReader::RecordBufferSize, 0x04),
        Bytes(BackupReader::RecordBufferSize, 0x01),
        Bytes(101, 0x7F),
        ManyPartsAtOnePlace().Build(),
        packedRun.Build(),
        shortTable.Build(),
    };
    for (const Bytes& bytes : cases)
        ExpectDecodesAlikeWithAndWithoutTrace(bytes);
}

}  // namespace
}  // namespace varnok
