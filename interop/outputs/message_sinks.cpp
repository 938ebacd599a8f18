#include "interop/outputs/message_sinks.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "format/ansi_text.h"
#include "interop/outputs/records.h"

namespace varnok::interop {

namespace {

__extension__ typedef unsigned __int128 Uint128;

// FNV-1a of 128 bits over the bytes a MessageKey stands for.
class KeyHasher {
  public:
    void Add(std::string_view bytes) {
        for (const char byte : bytes) {
            hash_ ^= static_cast<unsigned char>(byte);
            hash_ *= kPrime;
        }
    }
    // The number's bytes, lowest first, so that the key is the same on every system.
    void Add(std::uint64_t number) {
        for (int shift = 0; shift < 64; shift += 8) {
            const char byte = static_cast<char>((number >> shift) & 0xFF);
            Add(std::string_view(&byte, 1));
        }
    }
    // The length first, so that no two lists of texts hash the same bytes.
    void AddText(std::string_view text) {
        Add(static_cast<std::uint64_t>(text.size()));
        Add(text);
    }
    MessageKey Key() const {
        return {static_cast<std::uint64_t>(hash_ >> 64), static_cast<std::uint64_t>(hash_)};
    }

  private:
    static constexpr Uint128 kPrime = (Uint128{0x0000000001000000} << 64) | 0x000000000000013B;
    Uint128 hash_ = (Uint128{0x6C62272E07BB0142} << 64) | 0x62B821756295C58D;
};

}  // namespace

// A text record needs no facts: the text export it follows is made of the view's fields alone.
std::string TextRecordOf(const std::string& path, const MessageView& view, const RecordFacts&,
                         const MessageNames& names) {
    return TextRecord(path, view, names);
}

std::size_t HeapBytes(const TimedOutput& timed) {
    return timed.output.capacity();
}

std::size_t HeapBytes(const PageMessage& message) {
    const ConversationEntry& entry = message.entry;
    return entry.contact.capacity() + entry.party.capacity() + entry.name.capacity() +
           entry.numbers.capacity() + entry.marks.capacity() + entry.html.capacity();
}

MessageKey DuplicateMessages::KeyOf(const MessageView& view, const RecordFacts& facts) const {
    if (keepAll_)
        return {};
    const MessageType type = folderTypes_.TypeOf(ShownField(view.FolderUtf8));
    return KeyOf(view, facts, contacts_.KeyOf(view, type));
}

MessageKey DuplicateMessages::KeyOf(const MessageView& view, const RecordFacts& facts,
                                    std::string_view contact) const {
    if (keepAll_)
        return {};
    KeyHasher hasher;
    hasher.Add(static_cast<std::uint64_t>(facts.KindByte));
    hasher.Add(static_cast<std::uint64_t>(folderTypes_.TypeOf(ShownField(view.FolderUtf8))));
    hasher.Add(static_cast<std::uint64_t>(facts.TimeStampMs));
    hasher.AddText(contact);
    hasher.AddText(ShownText(view.TextUtf8));
    return hasher.Key();
}

bool DuplicateMessages::Take(const MessageKey& key) {
    if (keepAll_ || Insert(key))
        return true;
    ++leftOut_;
    return false;
}

bool DuplicateMessages::Insert(const MessageKey& key) {
    if (key == MessageKey{})
        return !std::exchange(tookEmptyKey_, true);
    if ((taken_ + 1) * 4 > slots_.size() * 3)
        Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(key.high) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == key)
            return false;
        if (slots_[slot] == MessageKey{}) {
            slots_[slot] = key;
            ++taken_;
            return true;
        }
    }
}

void DuplicateMessages::Grow() {
    std::vector<MessageKey> keys(std::max<std::size_t>(slots_.size() * 2, 1024));
    std::swap(keys, slots_);
    taken_ = 0;
    for (const MessageKey& key : keys) {
        if (key != MessageKey{})
            Insert(key);
    }
}

RecordStream::RecordStream(RecordShape shape, WriteOutput write)
    : shape_(std::move(shape)), write_(std::move(write)) {
    if (!shape_.header.empty())
        write_(shape_.header);
}

void RecordStream::Write(const std::string& record) {
    if (written_)
        write_(shape_.separator);
    write_(record);
    written_ = true;
}

void HeldOutputs::Add(const TimedOutput& timed) {
    held_.push_back({timed.timeStampMs, outputs_.Append(timed.output)});
}

void HeldOutputs::SortByTime() {
    std::stable_sort(held_.begin(), held_.end(),
                     [](const Held& a, const Held& b) { return a.timeStampMs < b.timeStampMs; });
}

void HeldOutputs::WriteEach(const WriteOutput& write) const {
    std::string output;  // its room serves every output in turn
    for (const Held& held : held_) {
        outputs_.ReadInto(held.output, output);
        write(output);
    }
}

void RecordsInTimeOrder::Finish() {
    held_.SortByTime();
    held_.WriteEach([this](const std::string& record) { records_.Write(record); });
}

AndroidRestoreDocument::Rendered AndroidRestoreDocument::Render(const std::string&,
                                                                const MessageView& view,
                                                                const RecordFacts& facts) const {
    return {{facts.TimeStampMs, writer_.Element(view, facts)}, duplicates_.KeyOf(view, facts)};
}

void AndroidRestoreDocument::Add(const Rendered& element) {
    if (duplicates_.Take(element.key))
        held_.Add(element.rendered);
}

void AndroidRestoreDocument::Finish() {
    if (sortByTime_)
        held_.SortByTime();
    write_(AndroidSmsWriter::DocumentStart(held_.Count()));
    held_.WriteEach(write_);
    write_(AndroidSmsWriter::DocumentEnd());
}

ConversationPageDocument::Rendered ConversationPageDocument::Render(
    const std::string&, const MessageView& view, const RecordFacts& facts) const {
    ConversationEntry entry = ConversationMessage(view, facts, folderTypes_, contacts_, names_);
    // The key from the contact the entry read, so that its party is read once.
    const MessageKey key = duplicates_.KeyOf(view, facts, entry.contact);
    return {{std::move(entry), facts.TimeStampMs}, key};
}

void ConversationPageDocument::Add(const Rendered& message) {
    if (duplicates_.Take(message.key))
        page_.Add(message.rendered.entry, message.rendered.timeStampMs);
}

void ConversationPageDocument::Finish() {
    // The page's many small pieces go out gathered, each copied once.
    constexpr std::size_t kGathered = std::size_t{64} << 10;
    std::string gathered;
    gathered.reserve(kGathered);
    page_.Write([this, &gathered](std::string_view piece) {
        gathered += piece;
        if (gathered.size() >= kGathered) {
            write_(gathered);
            gathered.clear();
        }
    });
    if (!gathered.empty())
        write_(gathered);
}

MessageSink SinkFor(OutputFormat format, const SinkSettings& settings, WriteOutput write) {
    RecordShape shape;
    switch (format) {
        case OutputFormat::Text:
            // An empty line between two messages.
            shape = {settings.textRecord, "", "\n", settings.names};
            break;
        case OutputFormat::Json:
            shape = {JsonRecord, "", "", settings.names};
            break;
        case OutputFormat::Csv:
            shape = {CsvRecord, CsvHeader(settings.names), "", settings.names};
            break;
        case OutputFormat::Xml:
            return AndroidRestoreDocument(
                AndroidSmsWriter(settings.zone(), settings.folderTypes, settings.names),
                DuplicateMessages(settings.folderTypes, settings.contacts, settings.keepDuplicates),
                settings.sortByTime, std::move(write));
        case OutputFormat::Html:
            return ConversationPageDocument(
                settings.folderTypes, settings.contacts, settings.names,
                DuplicateMessages(settings.folderTypes, settings.contacts, settings.keepDuplicates),
                std::move(write));
    }
    if (settings.sortByTime)
        return RecordsInTimeOrder(std::move(shape), std::move(write));
    return RecordsInListOrder(std::move(shape), std::move(write));
}

}  // namespace varnok::interop
