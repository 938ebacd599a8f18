#include "cli/file_handling.h"

#include <algorithm>
#include <new>

#include "cli/inputs.h"

namespace varnok::cli {

namespace {
std::string PassedOverReason(PassedOver reason) {
    return reason == PassedOver::ShortPath
               ? "path of 3 characters or fewer"
               : std::to_string(BackupReader::IgnoredFileSize) + " bytes or less";
}

// What handling a file takes in memory for each byte its message's texts may take: the texts,
// the copy of them an output's record makes, and the output.
constexpr std::size_t kBytesHeldPerTextByte = 3;

// Texts of more bytes than this are not kept for the next file: they were a message of millions
// of characters, whose room in the pool ends with its file.
constexpr std::size_t kTextBytesKept = std::size_t{1} << 20;

}  // namespace

std::size_t FilesAmong(const std::vector<BackupFile>& entries) {
    return static_cast<std::size_t>(std::ranges::count_if(entries, IsFile));
}

void GiveBackLargeTexts(MessageView& view) {
    for (std::string* text : {&view.Text, &view.TextUtf8}) {
        if (text->capacity() > kTextBytesKept)
            std::string().swap(*text);
    }
}

std::optional<RecordFacts> Decode(Worker& worker, const std::string& path, TextForms forms,
                                  FileReport& report, ItemRoom& room) {
    try {
        const RecordOutcome read = worker.reader.ShowBackupRecord(
            path, worker.view, TraceMode::Skip, forms,
            [&room](std::size_t bytes) { room.Take(kBytesHeldPerTextByte * bytes); });
        if (!read) {
            report.note = "skipped " + Quoted(path) + ": " + PassedOverReason(read.Reason());
            return std::nullopt;
        }
        if (read->CutShort) {
            report.note = "cut short " + Quoted(path) +
                          ": the file ends before what its lengths point to; only what there is "
                          "was read (is it still being copied?)";
            report.failed = true;
        }
        return *read;
    } catch (const FileError& error) {
        report.note = error.what();
    } catch (const std::exception& error) {
        report.note = "cannot decode " + Quoted(path) + ": " + error.what();
    }
    report.failed = true;
    return std::nullopt;
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown failure";
    }
}

FoundSoFar FoundSoFarOn(Streams& streams) {
    ProgressLine* progress = streams.Progress();
    if (!progress)
        return {};
    return [progress](std::size_t found) { progress->Found(found); };
}

}  // namespace varnok::cli
