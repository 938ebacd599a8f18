// Inputs that once went wrong, or that push the decoder to its limits: each must decode, or fail
// with the core's own error, exactly as the slow decoder written from the format's steps does,
// with and without the trace.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "format/backup_reader.h"
#include "platform/errors.h"
#include "support/backup_builder.h"
#include "support/files.h"
#include "support/slow_decoder.h"
#include "support/stale_view.h"

namespace varnok {
namespace {

using testing::BackupSpec;
using testing::Bytes;
using testing::MmsPart;

void ExpectDecodesAsTheSlowDecoder(const Bytes& bytes) {
    BackupReader reader;
    EXPECT_EQ(testing::DifferencesFromSlowDecoder(reader, bytes, testing::StaleView()), "");
}

Bytes ReadBytes(const std::filesystem::path& path) {
    const std::string bytes = testing::ReadFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

// Every file kept in the regressions folder and in the fuzzer's corpus, whatever its name (a
// fuzzer's crash-<sha1> as it is), and every sample backup file.
TEST(Regressions, StoredInputsDecodeOrFailCleanly) {
    struct KeptInputs {
        const char* folder;
        bool backupFilesOnly;
    };
    const KeptInputs kept[] = {
        {VARNOK_REGRESSION_DIR, false},
        {VARNOK_FUZZ_CORPUS_DIR, false},
        {VARNOK_SAMPLES_DIR, true},
    };
    for (const KeptInputs& inputs : kept) {
        std::size_t decoded = 0;
        for (const auto& entry : std::filesystem::directory_iterator(inputs.folder)) {
            const std::filesystem::path& path = entry.path();
            if (!entry.is_regular_file() || path.filename().string().starts_with(".") ||
                (inputs.backupFilesOnly && path.extension() != ".sms"))
                continue;
            SCOPED_TRACE(path.string());
            ExpectDecodesAsTheSlowDecoder(ReadBytes(path));
            ++decoded;
        }
        // A folder moved or renamed must not leave the table reading nothing.
        if (std::string_view(inputs.folder) != VARNOK_REGRESSION_DIR) {
            EXPECT_GT(decoded, 0u) << inputs.folder;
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

    BackupSpec lateTimeStamp;
    lateTimeStamp.timeStampMs = 0x8000000000000000;

    // A packed run and a text that the end of the data cuts off, so both read on into the zeros.
    BackupSpec cutOff;
    cutOff.text.clear();
    cutOff.parts = {MmsPart::Text(u"\u0444x\u2019"), MmsPart::Packed(std::string(90, 'q'))};
    Bytes cutOffBytes = cutOff.Build();
    cutOffBytes.resize(cutOffBytes.size() - 3);

    // Surrogate pairs up to the end of the buffer, where the last one is cut in two.
    BackupSpec emoji;
    std::u16string pairs;
    for (int i = 0; i < 16000; ++i)
        pairs += u"\U0001F600";
    emoji.text = testing::Ucs2(pairs);
    emoji.declaredTextLength = 0xFFFF;

    const Bytes cases[] = {
        emoji.Build(),
        lateTimeStamp.Build(),
        cutOffBytes,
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
        ExpectDecodesAsTheSlowDecoder(bytes);
}

}  // namespace
}  // namespace varnok
