#pragma once
// Where the messages of show go, one sink for each shape of output: records written as they
// come, records held and written in time order, the Android restore document, the page of
// conversations. A sink renders each accepted message on whichever thread decoded it (Render,
// const, on many threads at once), and takes the rendered messages in list order, one at a time
// (Add), then writes what it held (Finish). What a sink holds is put aside in a ScratchFile: in
// memory it keeps only each message's time and place (and the conversations' parties), never
// the outputs themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/message_selection.h"
#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/android_xml.h"
#include "interop/conversation_html.h"
#include "platform/scratch_file.h"

namespace varnok::cli {

enum class Format { Text, Json, Csv, Xml, Html };

/// Puts a piece of output on standard output.
using WriteOutput = std::function<void(const std::string&)>;

/// A message's output with its stored time, for the outputs that can be written in time order.
struct TimedOutput {
    std::int64_t timeStampMs = 0;
    std::string output;
};
std::size_t HeapBytes(const TimedOutput& timed);

/// A message of the page of conversations, placed on it by its stored time.
struct PageMessage {
    interop::ConversationEntry entry;
    std::int64_t timeStampMs = 0;
};
std::size_t HeapBytes(const PageMessage& message);

/// How one of the record formats (text, json, csv) makes a record, and what stands around them.
struct RecordShape {
    std::string (*render)(const std::string& path, const MessageView& view,
                          const RecordFacts& facts) = nullptr;
    // Written as the sink is made, before any file is read, so that output cut short by a
    // failure still names its columns.
    std::string header;
    std::string separator;  // between two records
};

/// Writes records one after another in a record format's shape; the header goes out at once.
class RecordStream {
  public:
    RecordStream(RecordShape shape, WriteOutput write);

    std::string Render(const std::string& path, const MessageView& view,
                       const RecordFacts& facts) const {
        return shape_.render(path, view, facts);
    }
    void Write(const std::string& record);

  private:
    RecordShape shape_;
    WriteOutput write_;
    bool written_ = false;
};

/// Records written in list order as they come.
class RecordsInListOrder {
  public:
    using Rendered = std::string;

    RecordsInListOrder(RecordShape shape, WriteOutput write)
        : records_(std::move(shape), std::move(write)) {}

    Rendered Render(const std::string& path, const MessageView& view,
                    const RecordFacts& facts) const {
        return records_.Render(path, view, facts);
    }
    void Add(const Rendered& record) { records_.Write(record); }
    void Finish() {}

  private:
    RecordStream records_;
};

/// Outputs put aside until the last has come, each with its time.
class HeldOutputs {
  public:
    /// Throws FileError when the output cannot be put aside.
    void Add(const TimedOutput& timed);
    std::size_t Count() const { return held_.size(); }
    /// Orders them by time, those of the same time in the order they came.
    void SortByTime();
    /// Hands each to `write` in their order. Throws FileError when one cannot be read back.
    void WriteEach(const WriteOutput& write) const;

  private:
    struct Held {
        std::int64_t timeStampMs;
        ScratchFile::Piece output;
    };
    std::vector<Held> held_;
    ScratchFile outputs_;
};

/// Records held and written in time order once all have come (--sort time).
class RecordsInTimeOrder {
  public:
    using Rendered = TimedOutput;

    RecordsInTimeOrder(RecordShape shape, WriteOutput write)
        : records_(std::move(shape), std::move(write)) {}

    Rendered Render(const std::string& path, const MessageView& view,
                    const RecordFacts& facts) const {
        return {facts.TimeStampMs, records_.Render(path, view, facts)};
    }
    /// Throws FileError when the record cannot be put aside.
    void Add(const Rendered& record) { held_.Add(record); }
    /// Throws FileError when a record cannot be read back.
    void Finish();

  private:
    RecordStream records_;
    HeldOutputs held_;
};

/// One restore file for the Android app SMS Backup & Restore (--format xml): it starts with the
/// count of its messages, so every element is held until the last has come, then written in
/// list or time order.
class AndroidRestoreDocument {
  public:
    using Rendered = TimedOutput;

    AndroidRestoreDocument(interop::AndroidSmsWriter writer, bool sortByTime, WriteOutput write)
        : writer_(std::move(writer)), sortByTime_(sortByTime), write_(std::move(write)) {}

    /// Throws Error when the message's time cannot be converted.
    Rendered Render(const std::string& path, const MessageView& view,
                    const RecordFacts& facts) const;
    /// Throws FileError when the element cannot be put aside.
    void Add(const Rendered& element) { held_.Add(element); }
    /// Throws FileError when an element cannot be read back.
    void Finish();

  private:
    interop::AndroidSmsWriter writer_;
    bool sortByTime_;
    WriteOutput write_;
    HeldOutputs held_;
};

/// One page of conversations (--format html), each in time order whatever --sort says.
class ConversationPageDocument {
  public:
    using Rendered = PageMessage;

    ConversationPageDocument(const interop::FolderTypes& folderTypes,
                             const interop::ContactIdentity& contacts, WriteOutput write)
        : folderTypes_(folderTypes), contacts_(contacts), write_(std::move(write)) {}

    Rendered Render(const std::string& path, const MessageView& view,
                    const RecordFacts& facts) const;
    /// Throws FileError when the message cannot be put aside.
    void Add(const Rendered& message) { page_.Add(message.entry, message.timeStampMs); }
    /// Throws FileError when a message cannot be read back.
    void Finish();

  private:
    const interop::FolderTypes& folderTypes_;
    const interop::ContactIdentity& contacts_;
    WriteOutput write_;
    interop::ConversationPage page_;
};

using MessageSink = std::variant<RecordsInListOrder, RecordsInTimeOrder, AndroidRestoreDocument,
                                 ConversationPageDocument>;

/// The sink for `format` and the selection's order, writing to `write`; a record format's header
/// goes out at once. The sink refers to `selection`, which outlives it. Throws Error when the
/// format cannot be written: for xml, when the system's time zone cannot be told, or the build
/// has no XML library.
MessageSink SinkFor(Format format, const MessageSelection& selection, WriteOutput write);

}  // namespace varnok::cli
