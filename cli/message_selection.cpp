/*
 * Registers the options that filter, order and shape messages on a CLI11 command, then turns their
 * parsed values into the object that decides which messages pass. The Add functions bind options
 * to the fields of one MessageOptions, which has to outlive the parsing. From it the
 * MessageSelection constructor builds the contact identity, filter, folder types, named zone and
 * address book. A region settled later goes in through UseRegion, before any message is accepted.
 */
#include "cli/message_selection.h"

#include <CLI/CLI.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/option_values.h"
#include "cli/translation.h"
#include "cli/usage_messages.h"
#include "platform/errors.h"

namespace varnok::cli {

namespace {

// The values of --sort.
enum class Order { Path, Time };
// One table serves the help of --sort, its check and the lookup in the constructor. Its texts go
// through TrLater, as the table is initialised before main chooses the language.
const OptionValue<Order> kOrders[] = {
    {"path", Order::Path, TrLater("the order of the paths and the search (default)")},
    {"time", Order::Time, TrLater("by the stored time, the same time in path order")},
};
// Stays below kOrders, from which it is filled. The check of --sort accepts just these keys, so
// at() in the constructor finds every parsed value, and the default "path" too.
const std::map<std::string, Order> kOrdersByName = ValuesByName(kOrders);

// The values of --kind, which the filter reads by their names.
const std::vector<std::string> kKinds = {"sms", "mms"};

interop::FolderTypes FolderTypesOf(const MessageOptions& options) {
    interop::FolderTypes types;
    for (const std::string& rule : options.folderTypes)
        types.AddRule(rule);
    return types;
}

// An empty TEXT would match every message.
CLI::Validator NotEmpty() {
    // CLI11 takes an empty result as acceptance and any other text as the error to report.
    return CLI::Validator(
        [](const std::string& text) {
            return text.empty() ? std::string(Tr("TEXT is empty; it would match every message"))
                                : std::string();
        },
        "", "NOT_EMPTY");
}

// A region is read whether or not a filter needs it, by the same code that reads it for one.
CLI::Validator KnownRegion() {
    return CLI::Validator(
        [](const std::string& code) {
            try {
                // The temporary is built only so that its constructor can reject the code; the
                // text of the Error it throws becomes the parser's message.
                interop::ContactIdentity{code};
                return std::string();
            } catch (const Error& error) {
                return std::string(error.what());
            }
        },
        "", "REGION");
}

}  // namespace

// The region has a field of its own outside the filter, so --region UA alone gives false, while
// --kind sms gives true.
bool MessageOptions::ChoosesMessages() const {
    // Compared with no criteria at all, so that a criterion added later counts without a word.
    return filter != interop::FilterCriteria{};
}

void AddFilterOptions(CLI::App& command, MessageOptions& options) {
    interop::FilterCriteria& filter = options.filter;
    const char* group = Tr("Filters (all given must match)");
    command
        .add_option("--since", filter.since, Tr("Messages stored at DATE or later (stored time)"))
        ->type_name("DATE")
        ->group(group);
    // This bound is exclusive and that of --since inclusive: --since 2008-01-31 --until 2008-02-01
    // covers the whole of 31 January and nothing of 1 February.
    command
        .add_option("--until", filter.until,
                    Tr("Messages stored before DATE; DATE is 2008-01-31 (midnight), "
                       "2008-01-31T18:30 or 2008-01-31T18:30:15 in the phone's own time"))
        ->type_name("DATE")
        ->group(group);
    command
        .add_option("--contact", filter.contact,
                    Tr("The sender's or the recipient's contact: a phone number however "
                       "spelled (\"8 916 777 88 99\" matches \"+79167778899\"), or a part of "
                       "its digits (\"+7 900 123\" matches \"79001234567\"); any other TEXT "
                       "is looked for in the addresses, without regard to case"))
        ->check(NotEmpty())
        ->type_name("TEXT")
        ->group(group);
    command
        .add_option("--text", filter.text,
                    Tr("TEXT in the message's text, without regard to case, ё as е"))
        ->check(NotEmpty())
        ->type_name("TEXT")
        ->group(group);
    command.add_option("--kind", filter.kind, Listed(kKinds, Tr("or")))
        ->check(CLI::IsMember(kKinds))
        ->type_name("KIND")
        ->group(group);
    command
        .add_option("--folder", filter.folder,
                    Tr("Messages kept in the phone folder NAME, without regard to case"))
        ->type_name("NAME")
        ->group(group);
    command
        .add_option("--region", options.region,
                    Tr("Numbers written without a country code (8 916 777-88-99) are numbers "
                       "of the country CODE (RU, UA, KZ...); default: the country whose code "
                       "the backup's numbers written with one carry most often, else the "
                       "country of the locale (LC_ALL, LC_MESSAGES, LANG), else RU; -v names it"))
        ->check(KnownRegion())
        ->type_name("CODE")
        ->group(group);
}

void AddOrderAndDocumentOptions(CLI::App& show, MessageOptions& options) {
    show.add_option("--sort", options.sort, HelpOfValues(kOrders))
        ->check(CLI::IsMember(kOrdersByName))
        ->capture_default_str();
    show.add_option("--timezone", options.timeZone,
                    Tr("For xml: the zone the phone's clock was set to, an IANA name "
                       "(Europe/Moscow), UTC or an offset (+03:00); default: the zone "
                       "of TZ, else the system's"))
        ->type_name("ZONE");
    // A vector option of CLI11 otherwise takes the arguments after it as well: in --folder-type
    // Work=sent backup, the path backup would become a second rule.
    show.add_option("--folder-type", options.folderTypes,
                    Tr("For xml and html: messages of the phone folder NAME are "
                       "received, sent or draft (repeatable); Inbox, Outbox, Sent, Drafts, "
                       "Входящие, Исходящие, Отправленные, Черновики are known, other "
                       "names count as received"))
        ->type_name("NAME=TYPE")
        ->allow_extra_args(false);  // one rule each time, so that the paths stay paths
    show.add_flag("--keep-duplicates", options.keepDuplicates,
                  Tr("For xml and html: keep every copy of a message that several backups "
                     "hold; by default a message of the same kind, time, contact and "
                     "text as one already taken is left out, whatever its folder"));
    show.add_option("--contacts", options.contacts,
                    Tr("Name the contacts from the address book FILE: vCard (.vcf: 2.1, 3.0 or "
                       "4.0) or Google's contacts CSV; a number is named however it is spelled "
                       "(+7 916 777-88-99 names 89167778899). The name goes into every format: "
                       "beside the number in text and html, contact_name in json, csv and xml"))
        ->type_name("FILE");
}

// Members are initialised in the order the class declares them, so contacts_ must stay declared
// before filter_, which is built from it. Without --region the identity made here is provisional
// until UseRegion replaces it.
MessageSelection::MessageSelection(const MessageOptions& options)
    : criteria_(options.filter),
      givenRegion_(options.region),
      contacts_(interop::ChooseRegion(options.region, {}).region),
      filter_(options.filter, contacts_),
      folderTypes_(FolderTypesOf(options)),
      sortByTime_(kOrdersByName.at(options.sort) == Order::Time),
      keepDuplicates_(options.keepDuplicates) {
    // A wrong zone is wrong whatever the format, so it is named before anything is written.
    if (options.timeZone)
        namedZone_.emplace(interop::LocalTimeZone::Named(*options.timeZone));
    if (options.contacts) {
        auto book = std::make_shared<const interop::AddressBook>(
            interop::AddressBook::Read(*options.contacts, contacts_));
        // The notes are copied before the book is moved into names_, as the pointer is empty after
        // that.
        for (const std::string& note : book->Notes())
            addressBookNotes_.push_back(Quoted(*options.contacts) + ": " + note);
        names_ = interop::MessageNames(std::move(book), folderTypes_);
    }
}

// contacts_ is assigned in place, so references handed out by Contacts() stay valid and see the
// new region. The filter was built from the old identity, so it is remade from the kept criteria_,
// after contacts_. No lock is taken here, so other threads must not be calling Accepts yet.
void MessageSelection::UseRegion(const std::string& region) {
    contacts_ = interop::ContactIdentity(region);
    filter_ = interop::MessageFilter(criteria_, contacts_);
}

bool MessageSelection::Accepts(const MessageView& view, const RecordFacts& facts) const {
    return filter_.Matches(view, facts);
}

// A zone given by name was resolved in the constructor and is only copied here; otherwise each
// call asks for the system's zone, which may throw.
interop::LocalTimeZone MessageSelection::Zone() const {
    return namedZone_ ? *namedZone_ : interop::LocalTimeZone::System();
}

}  // namespace varnok::cli
