#pragma once
// The options of show and export that choose messages (--since, --until, --contact, --text,
// --kind, --folder), and of show that order them (--sort) and shape the whole-document formats
// (--format xml|html, --timezone, --folder-type); and the output that follows them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/file_outcome.h"
#include "interop/android_xml.h"
#include "interop/conversation_html.h"
#include "interop/message_filter.h"
#include "interop/message_parties.h"
#include "format/backup_reader.h"
#include "format/message_view.h"
#include "platform/scratch_file.h"

namespace CLI {
class App;
}

namespace varnok::cli {

enum class Format { Text, Json, Csv, Xml, Html };

/// The options as parsed.
struct MessageOptions {
    interop::FilterCriteria filter;
    std::string sort = "path";
    std::optional<std::string> timeZone;
    std::vector<std::string> folderTypes;
};

/// Registers --since, --until, --contact, --text, --kind and --folder.
void AddFilterOptions(CLI::App& command, MessageOptions& options);

/// Registers --sort, --timezone and --folder-type.
void AddOrderAndDocumentOptions(CLI::App& show, MessageOptions& options);

/// What the options make of each decoded message; shared by the threads that decode.
class MessageSelection {
  public:
    /// Throws Error naming an option value that cannot be used. The system's time zone is looked
    /// up only for `format` xml, the only one that uses a zone.
    MessageSelection(const MessageOptions& options, Format format);

    bool Accepts(const MessageView& view, const RecordFacts& facts) const;

    /// For --format xml and html: puts the message's part of the document into `outcome`.
    /// Throws Error when the message's time cannot be converted.
    void RenderDocumentPart(const MessageView& view, const RecordFacts& facts,
                            FileOutcome& outcome) const;

    bool SortsByTime() const { return sortByTime_; }

  private:
    Format format_;
    interop::MessageFilter filter_;
    interop::FolderTypes folderTypes_;
    std::optional<interop::AndroidSmsWriter> androidWriter_;
    bool sortByTime_;
};

/// Writes the outputs of show in the order and shape the format and --sort ask for: as they
/// come (list order), or, for --sort time and the whole-document formats, once all have come.
/// What waits is put aside in a ScratchFile: in memory it holds only each output's time and place
/// (and for --format html the conversations' parties), never the outputs themselves.
class MessageOutput {
  public:
    /// Hands every piece of output to `write`, which puts it on standard output;
    /// `separator` stands between two outputs written one after the other.
    MessageOutput(std::function<void(const std::string&)> write, Format format, bool sortByTime,
                  std::string separator);

    /// Throws FileError when the output cannot be put aside.
    void Add(const FileOutcome& outcome);
    /// Writes what was held, and the document's end. Throws FileError when what was put aside
    /// cannot be read back.
    void Finish();

  private:
    struct Held {
        std::int64_t timeStampMs;
        ScratchFile::Piece out;
    };
    void Write(const std::string& output);

    std::function<void(const std::string&)> write_;
    Format format_;
    bool sortByTime_;
    std::string separator_;
    bool written_ = false;
    std::vector<Held> held_;
    ScratchFile heldOutputs_;
    interop::ConversationPage page_;
};

}  // namespace varnok::cli
