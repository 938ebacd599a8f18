#pragma once
// Where the messages of varnok-cli's show and of the viewer's exports go, one sink for each shape
// of output: records written as they
// come, records held and written in time order, the Android restore document, the page of
// conversations. A sink renders each accepted message on whichever thread decoded it (Render,
// const, on many threads at once), and takes the rendered messages in list order, one at a time
// (Add), then writes what it held (Finish). What a sink holds is put aside in a ScratchFile: in
// memory it keeps only each message's time and place (and the conversations' parties, and for
// the documents a key of each message), never the outputs themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/outputs/android_xml.h"
#include "interop/outputs/conversation_html.h"
#include "interop/time/local_time_zone.h"
#include "platform/scratch_file.h"

namespace varnok::interop {

enum class OutputFormat { Text, Json, Csv, Xml, Html };

/// Puts a piece of output where it goes: standard output, or the file being written.
using WriteOutput = std::function<void(const std::string&)>;

/// A message's output with its stored time, for the outputs that can be written in time order.
struct TimedOutput {
    std::int64_t timeStampMs = 0;
    std::string output;
};
std::size_t HeapBytes(const TimedOutput& timed);

/// A message of the page of conversations, placed on it by its stored time.
struct PageMessage {
    ConversationEntry entry;
    std::int64_t timeStampMs = 0;
};
std::size_t HeapBytes(const PageMessage& message);

/// 128 bits that stand for what makes a message the message it is, whichever backup it came from.
struct MessageKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    bool operator==(const MessageKey&) const = default;
};

/// A message rendered for a document, with its key.
template <typename Rendered>
struct Keyed {
    Rendered rendered;
    MessageKey key;
};
template <typename Rendered>
std::size_t HeapBytes(const Keyed<Rendered>& keyed) {
    return HeapBytes(keyed.rendered);
}

/// Leaves out of a document each message identical to one it already took, as several backups of
/// one phone overlap: the same kind (SMS or MMS, received, sent or draft), the same stored time,
/// the same contact and the same text; the phone folders they were kept in may differ. In memory
/// it holds one MessageKey for each message taken, in a table of its own: no allocation for each
/// key, and one to free at the end.
class DuplicateMessages {
  public:
    /// Keeps every copy when `keepAll` (--keep-duplicates).
    DuplicateMessages(const FolderTypes& folderTypes, const ContactIdentity& contacts, bool keepAll)
        : folderTypes_(folderTypes), contacts_(contacts), keepAll_(keepAll) {}

    /// The message's key; on any thread. None when every copy is kept, which needs none.
    MessageKey KeyOf(const MessageView& view, const RecordFacts& facts) const;
    /// The same, for a message whose contact (ContactIdentity::KeyOf of its other party) is
    /// known already.
    MessageKey KeyOf(const MessageView& view, const RecordFacts& facts,
                     std::string_view contact) const;
    /// Whether the message of `key` goes in: the first copy of a message does, the others only
    /// when every copy is kept. Asked in list order, so that the first in the list is kept.
    bool Take(const MessageKey& key);
    /// How many copies were left out.
    std::size_t LeftOut() const { return leftOut_; }

  private:
    // Whether `key` is new, and then takes it.
    bool Insert(const MessageKey& key);
    // Twice the slots, the keys taken placed anew.
    void Grow();

    const FolderTypes& folderTypes_;
    const ContactIdentity& contacts_;
    bool keepAll_;
    // Open addressing: each key at the slot its high half names (the hash's last multiplication
    // mixes every byte into it), or the first free one after; a power of two of slots, at most
    // three quarters of them taken. The empty key marks a free slot, and is taken aside.
    std::vector<MessageKey> slots_;
    std::size_t taken_ = 0;
    bool tookEmptyKey_ = false;
    std::size_t leftOut_ = 0;
};

/// How one of the record formats (text, json, csv) makes a record, and what stands around them.
struct RecordShape {
    std::string (*render)(const std::string& path, const MessageView& view,
                          const RecordFacts& facts, const MessageNames& names) = nullptr;
    // Written as the sink is made, before any file is read, so that output cut short by a
    // failure still names its columns.
    std::string header;
    std::string separator;  // between two records
    MessageNames names;
};

/// Writes records one after another in a record format's shape; the header goes out at once.
class RecordStream {
  public:
    RecordStream(RecordShape shape, WriteOutput write);

    std::string Render(const std::string& path, const MessageView& view,
                       const RecordFacts& facts) const {
        return shape_.render(path, view, facts, shape_.names);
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
/// list or time order. Duplicates are left out.
class AndroidRestoreDocument {
  public:
    using Rendered = Keyed<TimedOutput>;

    AndroidRestoreDocument(AndroidSmsWriter writer, DuplicateMessages duplicates, bool sortByTime,
                           WriteOutput write)
        : writer_(std::move(writer)),
          duplicates_(std::move(duplicates)),
          sortByTime_(sortByTime),
          write_(std::move(write)) {}

    /// Throws Error when the message's time cannot be converted, or no phone can hold it.
    Rendered Render(const std::string& path, const MessageView& view,
                    const RecordFacts& facts) const;
    /// Throws FileError when the element cannot be put aside.
    void Add(const Rendered& element);
    /// Throws FileError when an element cannot be read back.
    void Finish();
    std::size_t DuplicatesLeftOut() const { return duplicates_.LeftOut(); }

  private:
    AndroidSmsWriter writer_;
    DuplicateMessages duplicates_;
    bool sortByTime_;
    WriteOutput write_;
    HeldOutputs held_;
};

/// One page of conversations (--format html), each in time order whatever --sort says.
/// Duplicates are left out.
class ConversationPageDocument {
  public:
    using Rendered = Keyed<PageMessage>;

    ConversationPageDocument(const FolderTypes& folderTypes, const ContactIdentity& contacts,
                             const MessageNames& names, DuplicateMessages duplicates,
                             WriteOutput write)
        : folderTypes_(folderTypes),
          contacts_(contacts),
          names_(names),
          duplicates_(std::move(duplicates)),
          write_(std::move(write)) {}

    Rendered Render(const std::string& path, const MessageView& view,
                    const RecordFacts& facts) const;
    /// Throws FileError when the message cannot be put aside.
    void Add(const Rendered& message);
    /// Throws FileError when a message cannot be read back.
    void Finish();
    std::size_t DuplicatesLeftOut() const { return duplicates_.LeftOut(); }

  private:
    const FolderTypes& folderTypes_;
    const ContactIdentity& contacts_;
    const MessageNames& names_;
    DuplicateMessages duplicates_;
    WriteOutput write_;
    ConversationPage page_;
};

using MessageSink = std::variant<RecordsInListOrder, RecordsInTimeOrder, AndroidRestoreDocument,
                                 ConversationPageDocument>;

/// A record of the text format: the text export after a line that names its file.
std::string TextRecordOf(const std::string& path, const MessageView& view, const RecordFacts&,
                         const MessageNames& names);

/// What shapes the documents and orders the records, whoever asks for them.
struct SinkSettings {
    const FolderTypes& folderTypes;
    const ContactIdentity& contacts;
    /// The other parties' names, from an address book; none without one.
    const MessageNames& names;
    bool keepDuplicates = false;
    bool sortByTime = false;
    /// The zone the phone's clock was set to, asked for only by the Android restore file.
    std::function<LocalTimeZone()> zone;
    /// How a record of the text format is made.
    std::string (*textRecord)(const std::string& path, const MessageView& view,
                              const RecordFacts& facts, const MessageNames& names) = TextRecordOf;
};

/// The sink for `format` and `settings`, writing to `write`; a record format's header goes out
/// at once. The sink refers to the folder types, the contacts and the names of `settings`, which
/// outlive it. Throws Error when the format cannot be written: for xml, when the zone cannot be
/// told.
MessageSink SinkFor(OutputFormat format, const SinkSettings& settings, WriteOutput write);

}  // namespace varnok::interop
