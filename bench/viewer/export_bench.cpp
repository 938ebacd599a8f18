// Measures an export from the viewer's session of every listed message, as the window's
// "Export…" starts it: the longest task the export hands the window's thread (progress, the end),
// the time of the call that starts it on that thread, and the whole export's time.
//
// export_bench FOLDER [FILES] [FORMAT]: makes FILES backup files beneath FOLDER (100,000 unless
// given), each a message of its own, when FOLDER does not exist yet, then exports them as FORMAT
// (xml unless given: xml, html, csv, json or text) into a temporary folder.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/cli/backup_files.h"
#include "bench/viewer/timed_window.h"
#include "format/backup_reader.h"
#include "platform/native_path.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/temp_dir.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using namespace varnok;
using namespace varnok::testing;
using Clock = std::chrono::steady_clock;
using bench::Milliseconds;

bool MakeFolder(const fs::path& folder, int files) {
    constexpr int kPerFolder = 1000;
    for (int i = 0; i < files; ++i) {
        BackupSpec spec;
        spec.timeStampMs += static_cast<std::uint64_t>(i) * 60000;
        const std::string number = std::to_string(i);
        spec.text = Ucs2(u"Встречаемся в семь у метро, номер " +
                         std::u16string(number.begin(), number.end()));
        const fs::path path =
            folder / std::to_string(i / kPerFolder) / (std::to_string(i % kPerFolder) + ".sms");
        fs::create_directories(path.parent_path());
        if (!bench::WriteBackupFile(path, spec.Build()))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_bench FOLDER [FILES] [FORMAT]\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::string formatName = argc > 3 ? argv[3] : "xml";
    if (!fs::exists(folder) && !MakeFolder(folder, files)) {
        std::fprintf(stderr, "cannot make %s\n", folder.string().c_str());
        return 1;
    }
    const struct {
        const char* name;
        ExportFormat format;
    } kFormats[] = {{"xml", ExportFormat::AndroidRestore},
                    {"html", ExportFormat::ConversationPage},
                    {"csv", ExportFormat::Csv},
                    {"json", ExportFormat::Json},
                    {"text", ExportFormat::TextFiles}};
    const auto chosen = std::find_if(std::begin(kFormats), std::end(kFormats),
                                     [&](const auto& format) { return formatName == format.name; });
    if (chosen == std::end(kFormats)) {
        std::fprintf(stderr, "unknown format %s\n", formatName.c_str());
        return 2;
    }

    bench::TimedWindow window;
    ViewerSession session(window, std::nullopt, InterfaceLanguage::English);
    window.session = &session;
    window.UserChooses(Utf8FromPath(folder));
    if (!window.RunUntilIdle())
        return 1;
    const std::size_t listed = session.Listed().size();

    const TempDir out;
    ExportRequest request;
    request.format = chosen->format;
    request.target = Utf8FromPath(out.Path() / (chosen->format == ExportFormat::TextFiles
                                                    ? "texts"
                                                    : "messages." + formatName));
    request.zone = "UTC";
    window.longestTask = {};
    const Clock::time_point start = Clock::now();
    session.Export(
        request,
        {[&window](const ExportProgress& progress) { window.exportProgress.push_back(progress); },
         [&window](const ExportSummary& summary) { window.exportSummaries.push_back(summary); }});
    const Clock::duration startCall = Clock::now() - start;
    if (!window.tasks.RunUntil([&window] { return !window.exportSummaries.empty(); }))
        return 1;
    const Clock::duration whole = Clock::now() - start;
    const ExportSummary& summary = window.exportSummaries.front();

    std::printf("files listed: %zu\n", listed);
    std::printf("messages written: %zu, duplicates left out: %zu, refused: %zu\n", summary.written,
                summary.duplicatesLeftOut, summary.refusals.size());
    std::printf("export as %s: %.0f ms\n", formatName.c_str(), Milliseconds(whole));
    std::printf("the call that starts it, on the window's thread: %.1f ms\n",
                Milliseconds(startCall));
    std::printf("longest window-thread task meanwhile: %.2f ms (%zu progress reports)\n",
                Milliseconds(window.longestTask), window.exportProgress.size());
    return summary.failure ? 1 : 0;
}
