/*
 * Decides whether a message meets the criteria a user gave. The constructor checks and folds each
 * criterion once and keeps it as an optional member, so that Matches only has to prepare the
 * message's side. A criterion that was not given lets every message through, and those given must
 * all hold. Dates are compared as local clock time, without a zone.
 */
#include "interop/matching/message_filter.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "interop/matching/number_text.h"
#include "interop/matching/russian_text.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

// Each part is read only if the one before it was, with `at` moving along the text, so the single
// test of `day` covers the whole date. The time may be missing, which means midnight, and so may
// the seconds.
std::optional<std::int64_t> TryParseLocalDateTime(std::string_view text) {
    std::size_t at = 0;
    const auto year = ReadNumber(text, at, 4);
    const bool dateRead = year && ReadSeparator(text, at, "-");
    const auto month = dateRead ? ReadNumber(text, at, 2) : std::nullopt;
    const auto day = month && ReadSeparator(text, at, "-") ? ReadNumber(text, at, 2) : std::nullopt;
    if (!day)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Catches days that the month lacks: 2008-02-30 is refused, while 2008-02-29 passes because
    // 2008 is a leap year.
    if (!date.ok())
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (at < text.size()) {
        const auto h = ReadSeparator(text, at, "T ") ? ReadNumber(text, at, 2) : std::nullopt;
        const auto m = h && ReadSeparator(text, at, ":") ? ReadNumber(text, at, 2) : std::nullopt;
        if (!m || *h > 23 || *m > 59)
            return std::nullopt;
        hour = *h;
        minute = *m;
        // Whatever follows the minutes has to be seconds that end the text, so trailing characters
        // make the whole date invalid.
        if (at < text.size()) {
            const auto s = ReadSeparator(text, at, ":") ? ReadNumber(text, at, 2) : std::nullopt;
            if (!s || *s > 59 || at != text.size())
                return std::nullopt;
            second = *s;
        }
    }
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // For 1970-01-02T01:02:03, days is 1: ((24 + 1) * 60 + 2) * 60'000 + 3'000 = 90'123'000.
    return ((days * 24 + hour) * 60 + minute) * 60'000 + second * 1000;
}

// The needle must be folded already by the same rule, as the constructor does; only the haystack
// is folded here.
bool ContainsFolded(std::string_view haystack, const AnsiText& foldedNeedle) {
    return FoldForSearch(haystack).find(foldedNeedle) != AnsiText::npos;
}

bool ContainsFoldedUtf8(std::string_view haystack, const std::string& foldedNeedle) {
    return FoldForSearchUtf8(haystack).find(foldedNeedle) != std::string::npos;
}

}  // namespace

std::int64_t ParseLocalDateTime(std::string_view text) {
    const auto parsed = TryParseLocalDateTime(text);
    if (!parsed) {
        throw Error("not a date: \"" + std::string(text) +
                    "\" (write it as 2008-01-31, 2008-01-31T18:30 or 2008-01-31T18:30:15)");
    }
    return *parsed;
}

// Throws Error for a date or a kind that cannot be read, so a mistyped criterion is reported
// before any message is tested.
MessageFilter::MessageFilter(const FilterCriteria& criteria, ContactIdentity contacts)
    : contacts_(std::move(contacts)) {
    if (criteria.since)
        sinceMs_ = ParseLocalDateTime(*criteria.since);
    if (criteria.until)
        untilMs_ = ParseLocalDateTime(*criteria.until);
    if (criteria.kind) {
        if (*criteria.kind == "sms")
            kindByte_ = RecordFacts::SmsKind;
        else if (*criteria.kind == "mms")
            kindByte_ = RecordFacts::MmsKind;
        else
            throw Error("not a kind of message: \"" + *criteria.kind + "\" (sms or mms)");
    }
    if (criteria.contact) {
        const std::string contact = WithAsciiDigits(*criteria.contact);
        // A contact is kept either as digits or as text, not both. The digits also find part of a
        // number; contactNumber_ is added only when the contact reads as a whole phone number, and
        // then finds it however it is spelled.
        if (IsNumberText(contact)) {
            contactDigits_ = DigitsOf(contact);
            // A number is written in ASCII, which UTF-8 and Windows-1251 share.
            if (!contacts_.DialledDigits(contact).empty())
                contactNumber_ = contacts_.KeyOf(contact);
        } else if (!(contactText_ = SearchFormInWindows1251(contact))) {
            // The contact has no search form to compare with addresses. Without this flag no
            // contact member would be set, and the filter would pass every message instead of
            // none.
            matchesNothing_ = true;
        }
    }
    if (criteria.text)
        text_ = FoldForSearchUtf8(*criteria.text);
    if (criteria.folder)
        folder_ = FoldCaseUtf8(*criteria.folder);
}

// Called only when contactText_ or contactDigits_ is set; past the first test contactDigits_ is
// dereferenced without a check.
bool MessageFilter::MatchesContact(std::string_view address) const {
    if (contactText_)
        return ContainsFolded(address, *contactText_);
    // Read once for its key and its digits.
    Contact contact = contacts_.ContactOf(address);
    if (contactNumber_ && contact.key == *contactNumber_)
        return true;
    // The digits are sought in each dialled form and in the address as written. So 8916 finds
    // +79167778899, whose dialled forms include 89167778899.
    std::vector<std::string> digits = std::move(contact.dialledDigits);
    digits.push_back(DigitsOf(address));
    return std::any_of(digits.begin(), digits.end(), [this](const std::string& some) {
        return some.find(*contactDigits_) != std::string::npos;
    });
}

bool MessageFilter::Matches(const MessageView& view, const RecordFacts& facts) const {
    if (matchesNothing_)
        return false;
    if (sinceMs_ && facts.TimeStampMs < *sinceMs_)
        return false;
    // The end is exclusive, the start inclusive: since 2008-01-01 and until 2008-02-01 take
    // exactly January.
    if (untilMs_ && facts.TimeStampMs >= *untilMs_)
        return false;
    if (kindByte_ && facts.KindByte != *kindByte_)
        return false;
    // The folder has to be equal as a whole apart from case, whereas text may be found anywhere in
    // the message.
    if (folder_ && FoldCaseUtf8(ShownField(view.FolderUtf8)) != *folder_)
        return false;
    // Either side may match, so the filter finds messages both to and from the contact.
    if ((contactDigits_ || contactText_) && !MatchesContact(ShownField(view.Sender)) &&
        !MatchesContact(ShownField(view.Recipient))) {
        return false;
    }
    // The text comes last because folding a whole message costs more than the comparisons above,
    // which often settle the answer first.
    return !text_ || ContainsFoldedUtf8(ShownText(view.TextUtf8), *text_);
}

}  // namespace varnok::interop
