// Writes COUNT backup files beneath FOLDER, 100 to a folder, two folder levels deep, cycling
// through a short Russian SMS, a long SMS and an MMS with a text part and a packed part.
//
// usage: bench_cli_make_tree FOLDER COUNT

#include <filesystem>
#include <string>
#include <vector>

#include "backup_files.h"
#include "support/backup_builder.h"

namespace {

using varnok::testing::BackupSpec;
using varnok::testing::Bytes;
using varnok::testing::MmsPart;
using varnok::testing::Ucs2;

std::vector<Bytes> Messages() {
    BackupSpec shortSms;
    BackupSpec longSms;
    std::u16string longText;
    while (longText.size() < 600)
        longText += u"Встречаемся в семь у метро, не опаздывай!\n";
    longSms.text = Ucs2(longText);
    longSms.readFlag = 0;
    BackupSpec mms;
    mms.kind = 3;
    mms.text = {};
    mms.parts = {MmsPart::Text(u"Фото с дачи"), MmsPart::Packed("See you at seven")};
    return {shortSms.Build(), longSms.Build(), mms.Build()};
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path root;
    long count = 0;
    if (!varnok::bench::ReadFolderAndCount(argc, argv, root, count))
        return 2;
    const std::vector<Bytes> messages = Messages();
    for (long i = 0; i < count; ++i) {
        const std::filesystem::path folder =
            root / ("phone" + std::to_string(i / 2000)) / ("folder" + std::to_string(i / 100 % 20));
        if (i % 100 == 0)
            std::filesystem::create_directories(folder);
        const Bytes& bytes = messages[static_cast<std::size_t>(i) % messages.size()];
        if (!varnok::bench::WriteBackupFile(folder / ("msg" + std::to_string(i) + ".sms"), bytes))
            return 1;
    }
    return 0;
}
