// What the scans of the found files keep of each, for the next scans.

#include "viewer/message_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/viewer/task_queue.h"

namespace {

using varnok::MessageCache;

// Every field set here but the text begins with a space, and the text runs over a line break, so
// an entry that trimmed a field or kept only the first line would not compare equal.
varnok::MessageView SmsOfTwoLines() {
    varnok::MessageView view;
    view.Sender = " +79161110001";
    view.Recipient = " +79162220002";
    view.DateTime = " 14:03:00 5.1.2008";
    view.TextUtf8 = "Сообщение номер 7\nвторая строка, встречаемся в семь";
    view.FolderUtf8 = " Входящие";
    view.Kind = " sms";
    return view;
}

TEST(MessageCache, AnEntryGivesBackTheFieldsTheSearchAndTheViewsRead) {
    const varnok::MessageView read = SmsOfTwoLines();
    varnok::RecordFacts facts;
    // The same moment as the DateTime text: 1199541780000 ms is 14:03:00 on 5 January 2008, in
    // UTC.
    facts.TimeStampMs = 1199541780000;
    const MessageCache::Entry entry(read, facts);
    EXPECT_EQ(entry.Sender(), read.Sender);
    EXPECT_EQ(entry.Recipient(), read.Recipient);
    EXPECT_EQ(entry.DateTime(), read.DateTime);
    EXPECT_EQ(entry.TextUtf8(), read.TextUtf8);
    EXPECT_EQ(entry.FolderUtf8(), read.FolderUtf8);
    EXPECT_EQ(entry.Kind(), read.Kind);
    ASSERT_TRUE(entry.facts);
    EXPECT_EQ(entry.facts->TimeStampMs, facts.TimeStampMs);
    varnok::MessageView shown;
    // An entry has no status to give back, so CopyTo must leave the one already there. Comparing
    // whole views below also catches a field that was written by mistake.
    shown.Status = "kept as it was";
    entry.CopyTo(shown);
    varnok::MessageView expected = read;
    expected.Status = "kept as it was";
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(MessageCache::Entry().facts);
}

TEST(MessageCache, KeepsTheMessagesOfAMillionFilesSoThatASecondSearchReadsNone) {
    MessageCache cache;
    // One entry is handed over for all the paths, so the test does not build a million messages of
    // its own.
    const auto entry =
        std::make_shared<const MessageCache::Entry>(SmsOfTwoLines(), varnok::RecordFacts{});
    const varnok::FileStamp stamp{1, 2, 3, 4};
    constexpr int kFiles = 1'000'000;
    // A thousand folders of a thousand names: file 999999 becomes 999/999.sms, and no two numbers
    // share a path.
    const auto pathOf = [](int file) {
        return "/home/user/phone backup/" + std::to_string(file / 1000) + "/" +
               std::to_string(file % 1000) + ".sms";
    };
    for (int file = 0; file < kFiles; ++file)
        cache.Keep(pathOf(file), stamp, entry);
    // The first and the last kept are the telling ones: a cache that drops its oldest entries when
    // full would lose file 0, and one that stops taking new ones would lose the last.
    EXPECT_NE(cache.Find(pathOf(0), stamp), nullptr);
    EXPECT_NE(cache.Find(pathOf(kFiles - 1), stamp), nullptr);
}

TEST(MessageCache, FindsWhatIsKeptOfEachFileAfterOthersAreForgottenOrKeptAgain) {
    MessageCache cache;
    const auto entry =
        std::make_shared<const MessageCache::Entry>(SmsOfTwoLines(), varnok::RecordFacts{});
    // The file's number and the version sit in different fields, so stamps differ both between
    // files and between two versions of one file.
    const auto stampOf = [](int file, int version) {
        return varnok::FileStamp{1, static_cast<std::uint64_t>(file), 3,
                                 static_cast<std::int64_t>(version)};
    };
    constexpr int kFiles = 20'000;
    const auto pathOf = [](int file) { return "/phone/" + std::to_string(file) + ".sms"; };
    for (int file = 0; file < kFiles; ++file)
        cache.Keep(pathOf(file), stampOf(file, 1), entry);
    // Every third is forgotten, every fifth read again in another version.
    for (int file = 0; file < kFiles; file += 3)
        cache.Forget(pathOf(file));
    // Runs after the forgetting, so file 15, a multiple of both 3 and 5, is forgotten and then
    // kept anew, while file 5 has its first version replaced.
    for (int file = 0; file < kFiles; file += 5)
        cache.Keep(pathOf(file), stampOf(file, 2), entry);
    for (int file = 0; file < kFiles; ++file) {
        SCOPED_TRACE(file);
        // The version that must be found, 0 meaning none: file 15 gives 2, file 9 gives 0 and file
        // 7 gives 1. Five is tested before three because the second keeping came last.
        const int kept = file % 5 == 0 ? 2 : file % 3 == 0 ? 0 : 1;
        for (const int version : {1, 2})
            EXPECT_EQ(cache.Find(pathOf(file), stampOf(file, version)) != nullptr, version == kept);
        // Another file's stamp finds nothing.
        EXPECT_EQ(cache.Find(pathOf(file), stampOf(file + 1, kept)), nullptr);
    }
}

TEST(MessageScan, TellsOfNoMoreFilesABatchThanTheOwnersThreadTakesAtATime) {
    // Files that are not there are scanned at once, as the cache's are: without the bound, one
    // batch would tell of all of them.
    constexpr std::size_t kFiles = 3 * varnok::kMostFilesAScanBatch + 5;
    auto found = std::make_shared<std::vector<std::string>>();
    std::vector<std::size_t> files;
    for (std::size_t file = 0; file < kFiles; ++file) {
        found->push_back("/nonexistent/varnok/" + std::to_string(file) + ".sms");
        files.push_back(file);
    }
    varnok::testing::TaskQueue ownerThread;
    std::vector<std::size_t> batches;
    bool finished = false;
    // Declared after the queue, the sizes and the flag that its callbacks hold by reference, so it
    // is destroyed before them.
    varnok::MessageScan scan(
        [&](std::function<void()> task) { ownerThread.Push(std::move(task)); },
        [&](std::vector<varnok::ScannedFile>& batch) { batches.push_back(batch.size()); },
        [&] { finished = true; });
    scan.Start(found, files, std::make_shared<MessageCache>(), nullptr, 1);
    ASSERT_TRUE(ownerThread.RunUntil([&] { return finished; }));
    std::size_t told = 0;
    for (const std::size_t batch : batches)
        told += batch;
    // The bound may only split the files into more batches, never drop any, so the sizes must
    // still add up to all of them.
    EXPECT_EQ(told, kFiles);
    EXPECT_LE(*std::max_element(batches.begin(), batches.end()), varnok::kMostFilesAScanBatch);
}

}  // namespace
