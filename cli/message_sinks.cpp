/*
 * Renders accepted messages and writes them in the chosen format, either as they come or after the
 * last one. SinkFor picks the sink; its Render makes the output, Add takes it in list order, and
 * Finish writes whatever was held. The time-ordered records and the XML document share
 * HeldOutputs, which sorts small entries while the outputs lie in a scratch file.
 */
#include "cli/message_sinks.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "cli/records.h"

namespace varnok::cli {

namespace {

// A text record needs neither the path nor the facts: the text export it follows is made of the
// view's fields alone.
std::string TextRecordOf(const std::string&, const MessageView& view, const RecordFacts&) {
    return TextRecord(view);
}

}  // namespace

// Counts capacity, not size, as that is what a string has allocated; the struct itself is left
// out.
std::size_t HeapBytes(const TimedOutput& timed) {
    return timed.output.capacity();
}

std::size_t HeapBytes(const PageMessage& message) {
    const interop::ConversationEntry& entry = message.entry;
    return entry.contact.capacity() + entry.party.capacity() + entry.numbers.capacity() +
           entry.marks.capacity() + entry.html.capacity();
}

// The parameters have been moved from by now, so the body must use the members.
RecordStream::RecordStream(RecordShape shape, WriteOutput write)
    : shape_(std::move(shape)), write_(std::move(write)) {
    if (!shape_.header.empty())
        write_(shape_.header);
}

// The separator goes before each record but the first, so two text records come out as A, newline,
// B, with nothing after B.
void RecordStream::Write(const std::string& record) {
    if (written_)
        write_(shape_.separator);
    write_(record);
    written_ = true;
}

// Append runs before push_back, so when it throws, no entry is left without its output.
void HeldOutputs::Add(const TimedOutput& timed) {
    held_.push_back({timed.timeStampMs, outputs_.Append(timed.output)});
}

// Stable, so times 5, 3, 5 become 3, then the first 5, then the second. Only the entries move, not
// the stored outputs.
void HeldOutputs::SortByTime() {
    std::stable_sort(held_.begin(), held_.end(),
                     [](const Held& a, const Held& b) { return a.timeStampMs < b.timeStampMs; });
}

void HeldOutputs::WriteEach(const WriteOutput& write) const {
    for (const Held& held : held_)
        write(outputs_.Read(held.output));
}

// Writing through records_ puts the separators between neighbours in the sorted order.
void RecordsInTimeOrder::Finish() {
    held_.SortByTime();
    held_.WriteEach([this](const std::string& record) { records_.Write(record); });
}

AndroidRestoreDocument::Rendered AndroidRestoreDocument::Render(const std::string&,
                                                                const MessageView& view,
                                                                const RecordFacts& facts) const {
    return {facts.TimeStampMs, writer_.Element(view, facts)};
}

// The count has to be final before DocumentStart, so no Add may follow. With no messages the
// start, with count 0, and the end are still written.
void AndroidRestoreDocument::Finish() {
    if (sortByTime_)
        held_.SortByTime();
    write_(interop::AndroidSmsWriter::DocumentStart(held_.Count()));
    held_.WriteEach(write_);
    write_(interop::AndroidSmsWriter::DocumentEnd());
}

ConversationPageDocument::Rendered ConversationPageDocument::Render(
    const std::string&, const MessageView& view, const RecordFacts& facts) const {
    return {interop::ConversationMessage(view, facts, folderTypes_, contacts_), facts.TimeStampMs};
}

void ConversationPageDocument::Finish() {
    page_.Write([this](std::string_view piece) { write_(std::string(piece)); });
}

// The record formats only fill in the shape and break, leaving the order to be chosen below; the
// two documents return at once.
MessageSink SinkFor(Format format, const MessageSelection& selection, WriteOutput write) {
    RecordShape shape;
    switch (format) {
        case Format::Text:
            shape = {TextRecordOf, "", "\n"};  // an empty line between two messages
            break;
        case Format::Json:
            shape = {JsonRecord, "", ""};
            break;
        case Format::Csv:
            shape = {CsvRecord, CsvHeader(), ""};
            break;
        case Format::Xml:
            // Zone() may throw, and it does so here, before this document has written anything.
            return AndroidRestoreDocument(
                interop::AndroidSmsWriter(selection.Zone(), selection.FolderTypes()),
                selection.SortsByTime(), std::move(write));
        case Format::Html:
            return ConversationPageDocument(selection.FolderTypes(), selection.Contacts(),
                                            std::move(write));
    }
    if (selection.SortsByTime())
        return RecordsInTimeOrder(std::move(shape), std::move(write));
    return RecordsInListOrder(std::move(shape), std::move(write));
}

}  // namespace varnok::cli
