// Writes COUNT backup files beneath FOLDER whose few bytes decode to a very large message: MMS
// files of 64,000 bytes with 255 parts that all have the size 0, so that each part starts where
// the first does and reads again its text of some 31,000 Russian letters. Each message's text is
// 8 million letters, a JSON line of 16 MB; the files take 13 MB together for COUNT 200.
//
// usage: bench_cli_make_hostile FOLDER COUNT

#include <cstdio>
#include <filesystem>
#include <string>

#include "backup_files.h"
#include "support/backup_builder.h"

namespace {

using varnok::testing::BackupSpec;
using varnok::testing::Bytes;
using varnok::testing::MmsPart;
using varnok::testing::Ucs2;

constexpr std::size_t kFileSize = 64'000;
constexpr std::size_t kParts = 255;

Bytes HostileMessage(long i) {
    BackupSpec spec;
    spec.kind = 3;
    spec.timeStampMs = 1199145600000 + static_cast<std::uint64_t>(i) * 60'000;
    spec.text = {};
    spec.declaredPartCount = kParts;
    // The part table: every size 0. Then the one part that every entry finds.
    spec.trailer.assign(2 * kParts, 0);
    const std::size_t before = spec.Build().size() + MmsPart{}.Build().size();
    std::u16string text;
    while (before + 2 * (text.size() + 1) <= kFileSize)
        text += static_cast<char16_t>(u'а' + (i + text.size()) % 32);
    MmsPart part = MmsPart::Text(text);
    // The sender of the last part is the message's: ten conversations.
    part.sender = Ucs2(u"+790000000" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    const Bytes bytes = part.Build();
    spec.trailer.insert(spec.trailer.end(), bytes.begin(), bytes.end());
    return spec.Build();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path root;
    long count = 0;
    if (!varnok::bench::ReadFolderAndCount(argc, argv, root, count))
        return 2;
    std::filesystem::create_directories(root);
    for (long i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "hostile%04ld.sms", i);
        if (!varnok::bench::WriteBackupFile(root / name, HostileMessage(i)))
            return 1;
    }
    return 0;
}
