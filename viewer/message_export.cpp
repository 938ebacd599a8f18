#include "viewer/message_export.h"

#include <exception>
#include <utility>
#include <variant>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "format/text_export.h"
#include "interop/matching/contact_identity.h"
#include "interop/matching/message_parties.h"
#include "interop/outputs/message_sinks.h"
#include "interop/outputs/text_export_files.h"
#include "interop/time/local_time_zone.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "viewer/worker_threads.h"

namespace varnok {

namespace {

using interop::Quoted;

// varnok-cli show's --format of a document; the text files are none.
interop::OutputFormat DocumentFormatOf(ExportFormat format) {
    switch (format) {
        case ExportFormat::AndroidRestore:
            return interop::OutputFormat::Xml;
        case ExportFormat::ConversationPage:
            return interop::OutputFormat::Html;
        case ExportFormat::Csv:
            return interop::OutputFormat::Csv;
        case ExportFormat::Json:
        case ExportFormat::TextFiles:
            break;
    }
    return interop::OutputFormat::Json;
}

Failure FailureOf(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const FileError*>(&error))
        return {fileError->Action(), fileError->Path(), fileError->Reason()};
    return {"", "", error.what()};
}

// Decodes `path` with the texts `forms` names; a file passed over gives nothing, a failure gives
// nothing and a refusal.
std::optional<RecordFacts> Decoded(BackupReader& reader, const std::string& path, MessageView& view,
                                   TextForms forms, ExportSummary& summary) {
    try {
        const RecordOutcome read = reader.ShowBackupRecord(path, view, TraceMode::Skip, forms);
        if (read)
            return *read;
    } catch (const FileError& error) {
        summary.refusals.push_back(error.what());
    } catch (const std::exception& error) {
        summary.refusals.push_back("cannot decode " + Quoted(path) + ": " + error.what());
    }
    return std::nullopt;
}

// The documents: every message rendered in list order into one output, written whole at the end.
void ExportDocument(const ExportSources& sources, const ExportRequest& request,
                    const std::atomic<bool>& cancelled,
                    const std::function<void(std::size_t)>& progress, ExportSummary& summary) {
    const interop::FolderTypes folderTypes;
    const interop::SinkSettings settings{
        .folderTypes = folderTypes,
        .contacts = sources.contacts,
        .names = sources.names,
        .zone =
            [&request] {
                return request.zone ? interop::LocalTimeZone::Named(*request.zone)
                                    : interop::LocalTimeZone::System();
            },
    };
    std::string output;
    try {
        interop::MessageSink sink =
            interop::SinkFor(DocumentFormatOf(request.format), settings,
                             [&output](const std::string& piece) { output += piece; });
        BackupReader reader;
        MessageView view;
        std::size_t done = 0;
        for (const std::string& path : sources.paths) {
            if (cancelled.load(std::memory_order_relaxed)) {
                summary.cancelled = true;
                return;
            }
            if (const auto facts = Decoded(reader, path, view, TextForms::Utf8, summary)) {
                std::visit(
                    [&](auto& chosen) {
                        // A message whose time the document cannot convert is left out with a
                        // note, as varnok-cli leaves it out.
                        try {
                            chosen.Add(chosen.Render(path, view, *facts));
                            ++summary.written;
                        } catch (const FileError&) {
                            throw;
                        } catch (const Error& error) {
                            summary.refusals.push_back("cannot convert " + Quoted(path) + ": " +
                                                       error.what());
                        }
                    },
                    sink);
            }
            progress(++done);
        }
        std::visit(
            [&summary](auto& chosen) {
                chosen.Finish();
                if constexpr (requires { chosen.DuplicatesLeftOut(); }) {
                    summary.duplicatesLeftOut = chosen.DuplicatesLeftOut();
                    summary.written -= summary.duplicatesLeftOut;
                }
            },
            sink);
        WriteOptions options;
        options.existing = request.replaceExisting ? Existing::Replace : Existing::Keep;
        WriteFileReplacing(request.target, output, options);
    } catch (const std::exception& error) {
        summary.failure = FailureOf(error);
        summary.written = 0;
        summary.duplicatesLeftOut = 0;
    }
}

// The text files, each as varnok-cli's export --output-dir writes it.
void ExportTextFiles(const ExportSources& sources, const ExportRequest& request,
                     const std::atomic<bool>& cancelled,
                     const std::function<void(std::size_t)>& progress, ExportSummary& summary) {
    std::vector<std::optional<interop::TextExportSource>> named;
    named.reserve(sources.paths.size());
    const std::size_t beneathAt = sources.searchedFolder.size() + 1;
    for (const std::string& path : sources.paths)
        named.push_back(interop::TextExportSource{path, std::min(beneathAt, path.size())});
    const std::vector<interop::TextExportTarget> targets =
        interop::TextExportTargetsRefusingUnsafe(named, request.target);
    std::optional<OutputFolder> root;
    try {
        CreateFolders(request.target);
        root.emplace(request.target);
    } catch (const std::exception& error) {
        summary.failure = FailureOf(error);
        return;
    }
    WrittenFiles written;
    WriteOptions options;
    options.existing = Existing::Keep;
    options.written = &written;
    std::optional<OutputFolder> lastFolder;
    BackupReader reader;
    MessageView view;
    for (std::size_t i = 0; i < sources.paths.size(); ++i) {
        if (cancelled.load(std::memory_order_relaxed)) {
            summary.cancelled = true;
            return;
        }
        const std::string& path = sources.paths[i];
        const interop::TextExportTarget& target = targets[i];
        if (!target.refusal.empty()) {
            summary.refusals.push_back(target.refusal);
        } else if (const auto facts =
                       Decoded(reader, path, view, TextForms::Windows1251, summary)) {
            if (!facts->IsMessageBackup()) {
                summary.refusals.push_back(interop::NotMessageBackupRefusal(path));
            } else {
                try {
                    interop::WriteTextExport(lastFolder, &*root, *named[i], target.path,
                                             ComposeTextExport(view), options);
                    ++summary.written;
                } catch (const TargetExists&) {
                    summary.refusals.push_back(interop::ExportExistsRefusal(path, target.path));
                } catch (const WrittenEarlierThisRun& error) {
                    summary.refusals.push_back(
                        interop::WrittenEarlierRefusal(path, target.path, error.Earlier()));
                } catch (const std::exception& error) {
                    summary.refusals.push_back(error.what());
                }
            }
        }
        progress(i + 1);
    }
}

}  // namespace

ExportSummary RunExport(const ExportSources& sources, const ExportRequest& request,
                        const std::atomic<bool>& cancelled,
                        const std::function<void(std::size_t done)>& progress) {
    ExportSummary summary;
    summary.target = request.target;
    if (request.format == ExportFormat::TextFiles)
        ExportTextFiles(sources, request, cancelled, progress, summary);
    else
        ExportDocument(sources, request, cancelled, progress, summary);
    return summary;
}

MessageExport::MessageExport(std::function<void(std::function<void()>)> runOnWindowThread)
    : channel_(std::make_shared<Channel>(*this, std::move(runOnWindowThread))) {}

MessageExport::~MessageExport() {
    Cancel();
    channel_->Close();
}

void MessageExport::Start(ExportSources sources, ExportRequest request, Listener listener) {
    Cancel();
    const unsigned generation = channel_->StartWork();
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    listener_ = std::move(listener);
    const std::size_t total = sources.paths.size();
    const std::size_t step = total / kProgressSteps + 1;
    listener_.progress({0, total});
    StartWorkerThread([channel = channel_, generation, cancelled = cancelled_,
                       sources = std::move(sources), request = std::move(request), total, step,
                       observe = observe_] {
        ExportSummary summary = RunExport(sources, request, *cancelled, [&](std::size_t done) {
            if (observe)
                observe(done);
            if (done % step == 0 && done != total) {
                Channel::Post(channel, generation, [done, total](MessageExport& owner) {
                    owner.listener_.progress({done, total});
                });
            }
        });
        Channel::Post(channel, generation,
                      [summary = std::move(summary), total](MessageExport& owner) {
                          owner.running_ = false;
                          if (!summary.cancelled)
                              owner.listener_.progress({total, total});
                          owner.listener_.finished(summary);
                      });
    });
}

void MessageExport::Cancel() {
    if (cancelled_)
        *cancelled_ = true;
}

}  // namespace varnok
