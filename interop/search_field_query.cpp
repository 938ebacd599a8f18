/*
 * Decides whether a message matches one typed text by trying it as a date, as message text and as
 * a contact. The constructor trims the text, builds one filter for text and another for contact,
 * and works out the period once if the text is an ISO date. Matches then accepts a message on the
 * first test that holds, comparing times first and running the filters last.
 */
#include "interop/search_field_query.h"

#include <chrono>

#include "format/ansi_text.h"
#include "interop/number_text.h"

namespace varnok::interop {

std::string_view SearchFieldText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Blank text must leave here, as substr from npos would throw.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

std::int64_t MillisecondsOf(std::chrono::year_month_day day) {
    // Widened before multiplying: 2008-01-01 is day 13'879, or 1'199'145'600'000 ms, more than 32
    // bits hold.
    return std::int64_t{std::chrono::sys_days(day).time_since_epoch().count()} * 86'400'000;
}

/// The stored times of an ISO year ("2008"), month ("2008-01") or day ("2008-01-21"): from the
/// first to before the second. Nothing for any other text.
std::optional<std::pair<std::int64_t, std::int64_t>> PeriodOf(std::string_view text) {
    using namespace std::chrono;
    std::size_t at = 0;
    const std::optional<int> yearNumber = ReadNumber(text, at, 4);
    if (!yearNumber)
        return std::nullopt;
    const year y(*yearNumber);
    if (at == text.size())
        return std::pair(MillisecondsOf(y / January / 1), MillisecondsOf((y + years(1)) / 1 / 1));
    const std::optional<int> monthNumber =
        text[at] == '-' ? ReadNumber(text, ++at, 2) : std::nullopt;
    if (!monthNumber || *monthNumber < 1 || *monthNumber > 12)
        return std::nullopt;
    const year_month month = y / static_cast<unsigned>(*monthNumber);
    // Adding a month carries into the year: "2008-12" ends before 2009-01-01.
    if (at == text.size())
        return std::pair(MillisecondsOf(month / 1), MillisecondsOf((month + months(1)) / 1));
    const std::optional<int> dayNumber = text[at] == '-' ? ReadNumber(text, ++at, 2) : std::nullopt;
    if (!dayNumber || at != text.size())
        return std::nullopt;
    const year_month_day date = month / static_cast<unsigned>(*dayNumber);
    // Refuses days the month lacks, such as 2008-02-30, which sys_days would turn into 2008-03-01.
    if (!date.ok())
        return std::nullopt;
    return std::pair(MillisecondsOf(date), MillisecondsOf(sys_days(date) + days(1)));
}

FilterCriteria TextCriterion(std::string_view typed) {
    FilterCriteria criteria;
    criteria.text = std::string(typed);
    return criteria;
}

FilterCriteria ContactCriterion(std::string_view typed) {
    FilterCriteria criteria;
    criteria.contact = std::string(typed);
    return criteria;
}

}  // namespace

SearchFieldQuery::SearchFieldQuery(std::string_view typed, const ContactIdentity& contacts)
    : byText_(TextCriterion(SearchFieldText(typed)), contacts),
      byContact_(ContactCriterion(SearchFieldText(typed)), contacts),
      typed_(SearchFieldText(typed)) {
    if (const auto period = PeriodOf(typed_)) {
        firstMs_ = period->first;
        endMs_ = period->second;
    }
}

bool SearchFieldQuery::Matches(const MessageView& view, const RecordFacts& facts) const {
    if (firstMs_ && facts.TimeStampMs >= *firstMs_ && facts.TimeStampMs < *endMs_)
        return true;
    // An empty typed_ would be found in every message here, hence the rule that the typed text
    // must hold more than white space.
    if (ShownField(view.DateTime).find(typed_) != std::string_view::npos)
        return true;
    return byText_.Matches(view, facts) || byContact_.Matches(view, facts);
}

}  // namespace varnok::interop
