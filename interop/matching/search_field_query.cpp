#include "interop/matching/search_field_query.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "interop/matching/number_text.h"
#include "interop/matching/russian_text.h"
#include "platform/native_path.h"

namespace varnok::interop {

std::string_view SearchFieldText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

using CalendarFields = SearchFieldQuery::CalendarFields;

// The number of `fewest` to `most` digits at `at`, moving `at` past them.
std::optional<int> ReadDigits(std::string_view text, std::size_t& at, std::size_t fewest,
                              std::size_t most) {
    std::size_t count = 0;
    while (at + count < text.size() && count < most && IsDigit(text[at + count]))
        ++count;
    return count < fewest ? std::nullopt : ReadNumber(text, at, count);
}

bool IsDay(int year, int month, int day) {
    return std::chrono::year_month_day(std::chrono::year(year),
                                       std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day)))
        .ok();
}

// The month an English reader names by `word`: its name or its first three letters, without
// regard to case ("Jan", "january").
std::optional<int> EnglishMonthOf(std::string_view word) {
    static constexpr std::array<std::string_view, 12> kMonths{
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    const std::string folded = FoldCaseUtf8(word);
    for (std::size_t month = 0; month < kMonths.size(); ++month) {
        if (folded == kMonths[month] || folded == kMonths[month].substr(0, 3))
            return static_cast<int>(month) + 1;
    }
    return std::nullopt;
}

// The month a Russian reader names by `word`, without regard to case: its name as it stands
// alone or as it follows a day ("июль", "июля"), or three or more of their first letters, with
// or without a dot after them ("июл", "сент."). Three letters tell every month apart.
std::optional<int> RussianMonthOf(std::string_view word) {
    // UTF-8, lower case: the name alone and after a day.
    static constexpr std::array<std::array<std::string_view, 2>, 12> kMonths{{
        {"январь", "января"},
        {"февраль", "февраля"},
        {"март", "марта"},
        {"апрель", "апреля"},
        {"май", "мая"},
        {"июнь", "июня"},
        {"июль", "июля"},
        {"август", "августа"},
        {"сентябрь", "сентября"},
        {"октябрь", "октября"},
        {"ноябрь", "ноября"},
        {"декабрь", "декабря"},
    }};
    constexpr std::size_t kFewestLetterBytes = 3 * 2;  // three Cyrillic letters of two bytes
    std::string folded = FoldCaseUtf8(word);
    const bool shortened = !folded.empty() && folded.back() == '.';
    if (shortened)
        folded.pop_back();
    for (std::size_t month = 0; month < kMonths.size(); ++month) {
        for (const std::string_view name : kMonths[month]) {
            const bool whole = folded == name;
            const bool start = folded.size() >= kFewestLetterBytes && name.starts_with(folded);
            if ((whole && !shortened) || (start && !whole))
                return static_cast<int>(month) + 1;
        }
    }
    return std::nullopt;
}

// A month by its name with the year, as the convention's readers write it: "Jul 2008",
// "July 2008"; "июль 2008", "июл 2008", and a day of it, "12 июля 2008".
std::optional<CalendarFields> NamedMonthOf(std::string_view text, DateConvention convention) {
    std::size_t at = 0;
    CalendarFields fields;
    if (convention == DateConvention::Russian) {
        fields.day = ReadDigits(text, at, 1, 2);
        if (fields.day && !ReadSeparator(text, at, " "))
            return std::nullopt;
    }
    const std::size_t space = text.find(' ', at);
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = text.substr(at, space - at);
    fields.month =
        convention == DateConvention::English ? EnglishMonthOf(name) : RussianMonthOf(name);
    at = space + 1;
    fields.year = ReadDigits(text, at, 4, 4);
    if (!fields.month || !fields.year || at != text.size())
        return std::nullopt;
    if (fields.day && !IsDay(static_cast<int>(*fields.year), *fields.month, *fields.day))
        return std::nullopt;
    return fields;
}

// An ISO year, month or day ("2008", "2008-01", "2008-01-21"), or a day as the convention's
// readers write it, with or without zeros: "21.1.2008", "01.01.2008", to an English reader
// also "1/21/2008"; or a month by its name (NamedMonthOf).
std::optional<CalendarFields> DayOf(std::string_view text, DateConvention convention) {
    if (std::optional<CalendarFields> month = NamedMonthOf(text, convention))
        return month;
    std::size_t at = 0;
    const std::optional<int> first = ReadDigits(text, at, 1, 4);
    CalendarFields fields;
    if (first && at == 4) {
        fields.year = *first;
        if (at == text.size())
            return fields;
        const auto month = ReadSeparator(text, at, "-") ? ReadDigits(text, at, 2, 2) : std::nullopt;
        if (!month || *month < 1 || *month > 12)
            return std::nullopt;
        fields.month = *month;
        if (at == text.size())
            return fields;
        fields.day = ReadSeparator(text, at, "-") ? ReadDigits(text, at, 2, 2) : std::nullopt;
    } else if (first && at <= 2) {
        const bool monthFirst =
            convention == DateConvention::English && at < text.size() && text[at] == '/';
        const std::string_view separator = monthFirst ? "/" : ".";
        const std::optional<int> second =
            ReadSeparator(text, at, separator) ? ReadDigits(text, at, 1, 2) : std::nullopt;
        fields.day = monthFirst ? second : first;
        fields.month = monthFirst ? first : second;
        if (second && ReadSeparator(text, at, separator))
            fields.year = ReadDigits(text, at, 4, 4);
    }
    if (!fields.year || !fields.month || !fields.day || at != text.size() ||
        !IsDay(static_cast<int>(*fields.year), *fields.month, *fields.day)) {
        return std::nullopt;
    }
    return fields;
}

// A time to the minute or the second ("18:30", "8:05:00").
std::optional<CalendarFields> TimeOf(std::string_view text) {
    std::size_t at = 0;
    CalendarFields fields;
    fields.hour = ReadDigits(text, at, 1, 2);
    if (fields.hour && ReadSeparator(text, at, ":"))
        fields.minute = ReadDigits(text, at, 2, 2);
    if (fields.minute && ReadSeparator(text, at, ":")) {
        fields.second = ReadDigits(text, at, 2, 2);
        if (!fields.second || *fields.second > 59)
            return std::nullopt;
    }
    if (!fields.minute || at != text.size() || *fields.hour > 23 || *fields.minute > 59)
        return std::nullopt;
    return fields;
}

// A day, a time, or a time and a day in either order.
std::optional<CalendarFields> MomentOf(std::string_view text, DateConvention convention) {
    if (std::optional<CalendarFields> day = DayOf(text, convention))
        return day;
    if (std::optional<CalendarFields> time = TimeOf(text))
        return time;
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view before = text.substr(0, space);
    const std::string_view after = text.substr(space + 1);
    std::optional<CalendarFields> time = TimeOf(before);
    std::optional<CalendarFields> day = time ? DayOf(after, convention) : DayOf(before, convention);
    if (!time && day)
        time = TimeOf(after);
    if (!time || !day)
        return std::nullopt;
    day->hour = time->hour;
    day->minute = time->minute;
    day->second = time->second;
    return day;
}

bool Holds(const CalendarFields& fields, std::int64_t timeStampMs) {
    const CivilDateTime moment = CivilFromUnixMilliseconds(timeStampMs);
    const auto same = [](const auto& wanted, auto value) { return !wanted || *wanted == value; };
    return same(fields.year, moment.year) && same(fields.month, moment.month) &&
           same(fields.day, moment.day) && same(fields.hour, moment.hour) &&
           same(fields.minute, moment.minute) && same(fields.second, moment.second);
}

FilterCriteria TextCriterion(std::string_view typed) {
    FilterCriteria criteria;
    criteria.text = std::string(typed);
    return criteria;
}

MessageFilter ContactFilter(std::string_view contact, const ContactIdentity& contacts) {
    FilterCriteria criteria;
    criteria.contact = std::string(contact);
    return MessageFilter(criteria, contacts);
}

// The years a phone's messages bear, for four digits typed alone: "2008" is the year, while
// "7788", no such year, is the end of a number.
constexpr int kFirstPhoneYear = 1980;
constexpr int kLastPhoneYear = 2099;

// Whether `text` is a date or a time, written with its separators or as a year of the phones'
// time, rather than a number.
bool IsWrittenMoment(std::string_view text, DateConvention convention) {
    const std::optional<CalendarFields> moment = MomentOf(text, convention);
    if (!moment)
        return false;
    if (DigitsOf(text).size() != text.size())
        return true;
    return moment->year && *moment->year >= kFirstPhoneYear && *moment->year <= kLastPhoneYear;
}

// The contacts `typed` (with ASCII digits) names: itself, when it is written as a number, or as a
// name else, and each whole phone number that its words hold. A date or time names none.
std::vector<MessageFilter> ContactFilters(std::string_view typed, const ContactIdentity& contacts,
                                          DateConvention convention) {
    if (IsWrittenMoment(typed, convention))
        return {};
    std::vector<MessageFilter> filters{ContactFilter(typed, contacts)};
    if (IsNumberText(typed))
        return filters;
    // The words of a number: those written as one that are no date or time.
    std::string run;
    const auto endRun = [&] {
        if (IsNumberText(run) && !contacts.DialledDigits(run).empty())
            filters.push_back(ContactFilter(run, contacts));
        run.clear();
    };
    std::size_t at = 0;
    while (at < typed.size()) {
        const std::size_t space = std::min(typed.find_first_of(" \t", at), typed.size());
        const std::string_view word = typed.substr(at, space - at);
        if (!word.empty() && IsNumberText(word) && !IsWrittenMoment(word, convention))
            run += (run.empty() ? "" : " ") + std::string(word);
        else if (!word.empty())
            endRun();
        at = space + 1;
    }
    endRun();
    return filters;
}

}  // namespace

SearchFieldQuery::SearchFieldQuery(std::string_view typed, const ContactIdentity& contacts,
                                   DateConvention convention)
    : byText_(TextCriterion(SearchFieldText(typed)), contacts),
      foldedText_(FoldForSearchUtf8(SearchFieldText(typed))),
      byContacts_(ContactFilters(WithAsciiDigits(SearchFieldText(typed)), contacts, convention)),
      moment_(MomentOf(WithAsciiDigits(SearchFieldText(typed)), convention)) {}

bool SearchFieldQuery::Matches(const MessageView& view, const RecordFacts& facts,
                               std::string_view path) const {
    if (moment_ && Holds(*moment_, facts.TimeStampMs))
        return true;
    const std::string_view name = path.substr(NameStart(path));
    return FoldForSearchUtf8(name).find(foldedText_) != std::string::npos ||
           byText_.Matches(view, facts) ||
           std::any_of(byContacts_.begin(), byContacts_.end(),
                       [&](const MessageFilter& filter) { return filter.Matches(view, facts); });
}

}  // namespace varnok::interop
