#include "cli/message_selection.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <utility>

#include "interop/local_time_zone.h"

namespace varnok::cli {

namespace {

interop::LocalTimeZone ZoneOf(const MessageOptions& options) {
    return options.timeZone ? interop::LocalTimeZone::Named(*options.timeZone)
                            : interop::LocalTimeZone::System();
}

interop::FolderTypes FolderTypesOf(const MessageOptions& options) {
    interop::FolderTypes types;
    for (const std::string& rule : options.folderTypes)
        types.AddRule(rule);
    return types;
}

}  // namespace

void AddFilterOptions(CLI::App& command, MessageOptions& options) {
    interop::FilterCriteria& filter = options.filter;
    const char* group = "Filters (all given must match)";
    command.add_option("--since", filter.since, "Messages stored at DATE or later (stored time)")
        ->type_name("DATE")
        ->group(group);
    command
        .add_option("--until", filter.until,
                    "Messages stored before DATE; DATE is 2008-01-31 (midnight),\n"
                    "2008-01-31T18:30 or 2008-01-31T18:30:15 in the phone's own time")
        ->type_name("DATE")
        ->group(group);
    command
        .add_option("--contact", filter.contact,
                    "TEXT in the sender or the recipient; with digits in it, digits\n"
                    "alone are compared (\"+7 900 123\" matches \"79001234567\")")
        ->type_name("TEXT")
        ->group(group);
    command.add_option("--text", filter.text, "TEXT in the message's text, without regard to case")
        ->type_name("TEXT")
        ->group(group);
    command.add_option("--kind", filter.kind, "sms or mms")
        ->check(CLI::IsMember({"sms", "mms"}))
        ->type_name("KIND")
        ->group(group);
    command
        .add_option("--folder", filter.folder,
                    "Messages kept in the phone folder NAME, without regard to case")
        ->type_name("NAME")
        ->group(group);
}

void AddOrderAndDocumentOptions(CLI::App& show, MessageOptions& options) {
    show.add_option("--sort", options.sort,
                    "path: the order of the paths and the search (default);\n"
                    "time: by the stored time, the same time in path order")
        ->check(CLI::IsMember({"path", "time"}))
        ->capture_default_str();
    show.add_option("--timezone", options.timeZone,
                    "For xml: the zone the phone's clock was set to, an IANA name\n"
                    "(Europe/Moscow), UTC or an offset (+03:00); default: the zone\n"
                    "of TZ, else the system's")
        ->type_name("ZONE");
    show.add_option("--folder-type", options.folderTypes,
                    "For xml and html: messages of the phone folder NAME are\n"
                    "received, sent or draft (repeatable); Inbox, Outbox, Sent, Drafts,\n"
                    "Входящие, Исходящие, Отправленные, Черновики are known, other\n"
                    "names count as received")
        ->type_name("NAME=TYPE")
        ->allow_extra_args(false);  // one rule each time, so that the paths stay paths
}

MessageSelection::MessageSelection(const MessageOptions& options, Format format)
    : format_(format),
      filter_(options.filter),
      folderTypes_(FolderTypesOf(options)),
      sortByTime_(options.sort == "time") {
    if (format == Format::Xml)
        androidWriter_.emplace(ZoneOf(options), folderTypes_);
    else if (options.timeZone)
        interop::LocalTimeZone::Named(*options.timeZone);  // a wrong one is wrong with any format
}

bool MessageSelection::Accepts(const MessageView& view, const RecordFacts& facts) const {
    return filter_.Matches(view, facts);
}

void MessageSelection::RenderDocumentPart(const MessageView& view, const RecordFacts& facts,
                                          FileOutcome& outcome) const {
    if (format_ == Format::Html) {
        interop::ConversationEntry entry = interop::ConversationMessage(view, facts, folderTypes_);
        outcome.out = std::move(entry.html);
        outcome.conversation = std::move(entry.party);
        return;
    }
    outcome.out = androidWriter_->Element(view, facts);
}

MessageOutput::MessageOutput(std::function<void(const std::string&)> write, Format format,
                             bool sortByTime, std::string separator)
    : write_(std::move(write)),
      format_(format),
      sortByTime_(sortByTime),
      separator_(std::move(separator)) {}

void MessageOutput::Add(const FileOutcome& outcome) {
    if (outcome.out.empty())
        return;
    if (format_ == Format::Html)
        page_.Add(outcome.conversation, outcome.out, outcome.timeStampMs);
    else if (sortByTime_ || format_ == Format::Xml)
        held_.push_back({outcome.timeStampMs, heldOutputs_.Append(outcome.out)});
    else
        Write(outcome.out);
}

void MessageOutput::Finish() {
    if (format_ == Format::Html) {
        page_.Write([this](std::string_view piece) { write_(std::string(piece)); });
        return;
    }
    if (sortByTime_) {
        std::stable_sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
            return a.timeStampMs < b.timeStampMs;
        });
    }
    if (format_ == Format::Xml)
        write_(interop::AndroidSmsWriter::DocumentStart(held_.size()));
    for (const Held& held : held_)
        Write(heldOutputs_.Read(held.out));
    if (format_ == Format::Xml)
        write_(interop::AndroidSmsWriter::DocumentEnd());
}

void MessageOutput::Write(const std::string& output) {
    if (written_)
        write_(separator_);
    write_(output);
    written_ = true;
}

}  // namespace varnok::cli
