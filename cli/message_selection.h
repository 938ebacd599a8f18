#pragma once
// The options of find, show and export that choose messages (--since, --until, --contact, --text,
// --kind, --folder) and tell contacts apart (--region), and of show that order them (--sort) and
// shape the whole-document formats (--format xml|html, --timezone, --folder-type,
// --keep-duplicates).

#include <optional>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/matching/contact_identity.h"
#include "interop/matching/message_filter.h"
#include "interop/matching/message_parties.h"
#include "interop/time/local_time_zone.h"

namespace CLI {
class App;
}

namespace varnok::cli {

/// The options as parsed.
struct MessageOptions {
    interop::FilterCriteria filter;
    std::optional<std::string> region;
    std::string sort = "path";
    std::optional<std::string> timeZone;
    std::vector<std::string> folderTypes;
    bool keepDuplicates = false;

    /// Whether an option that chooses messages was given (--region only tells contacts apart).
    bool ChoosesMessages() const;
};

/// Registers --since, --until, --contact, --text, --kind, --folder and --region.
void AddFilterOptions(CLI::App& command, MessageOptions& options);

/// Registers --sort, --timezone, --folder-type and --keep-duplicates.
void AddOrderAndDocumentOptions(CLI::App& show, MessageOptions& options);

/// What the options make of each decoded message; shared by the threads that decode.
class MessageSelection {
  public:
    /// Throws Error naming an option value that cannot be used.
    explicit MessageSelection(const MessageOptions& options);

    bool Accepts(const MessageView& view, const RecordFacts& facts) const;
    /// Whether Accepts reads the UTF-8 folder name or text.
    bool ReadsUtf8Texts() const { return filter_.ReadsUtf8Texts(); }

    bool SortsByTime() const { return sortByTime_; }

    /// Whether the documents keep every copy of a message that several backups hold.
    bool KeepsDuplicates() const { return keepDuplicates_; }

    /// What tells contacts apart: --region, else the locale's until UseRegion says otherwise.
    const interop::ContactIdentity& Contacts() const { return contacts_; }

    /// --region, when it was given.
    const std::optional<std::string>& GivenRegion() const { return givenRegion_; }
    /// Whether Accepts compares contacts (--contact).
    bool ComparesContacts() const { return criteria_.contact.has_value(); }
    /// Reads the numbers without a country code as numbers of `region` from now on; called before
    /// any message is accepted or rendered, as what refers to Contacts() sees the change.
    void UseRegion(const std::string& region);

    /// The type of each phone folder's messages, for the outputs that tell sent from received.
    const interop::FolderTypes& FolderTypes() const { return folderTypes_; }

    /// The zone the phone's clock was set to: --timezone, else the system's, which is looked up
    /// only here, as only the outputs that convert times to moments ask for it. Throws Error when
    /// the system's zone cannot be told.
    interop::LocalTimeZone Zone() const;

  private:
    interop::FilterCriteria criteria_;
    std::optional<std::string> givenRegion_;
    interop::ContactIdentity contacts_;
    interop::MessageFilter filter_;
    interop::FolderTypes folderTypes_;
    std::optional<interop::LocalTimeZone> namedZone_;  // --timezone
    bool sortByTime_;
    bool keepDuplicates_;
};

}  // namespace varnok::cli
