#pragma once
// Who a message was exchanged with, as one contact however the address was spelled: phone
// numbers compared as numbers (+7 916 777-88-99, 89167778899 and +79167778899 are one contact),
// other addresses (MTS, names, short codes) as text.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/message_view.h"
#include "interop/matching/message_parties.h"
#include "interop/matching/phone_numbers.h"

namespace varnok::interop {

/// The country of a locale's name ("ru_RU.UTF-8", "de_DE@euro", "uk_UA" give RU, DE, UA), or
/// nullopt for a name without one ("C", "POSIX", "C.UTF-8", "ru").
std::optional<std::string> LocaleCountry(std::string_view locale);

/// How often each country code is carried by the numbers of a backup that are written with one.
class CountryCodeTally {
  public:
    /// Counts the country code of `address` (Windows-1251, as the message view shows it) when it
    /// is a whole number written with one ("+7 916 777-88-99" counts for 7).
    void Add(std::string_view address);

    /// The code carried most often, of those as often the lowest; nullopt when none was counted.
    std::optional<int> MostCarried() const;
    /// How many numbers carry `countryCode`, and how many carry any.
    std::size_t Count(int countryCode) const;
    std::size_t Total() const;

  private:
    std::map<int, std::size_t> counts_;
    // A backup holds few addresses many times over, and reading one takes microseconds.
    std::unordered_map<std::string, std::optional<int>> codeOfAddress_;
};

/// Where the region that reads numbers without a country code came from.
enum class RegionSource {
    Given,    // --region
    Backup,   // the country code that the backup's numbers carry most often
    Locale,   // the country of the locale
    Default,  // none of them: RU
};

struct RegionChoice {
    std::string region;  // in upper case
    RegionSource source;
};

/// The one rule for the region, so that a backup's contacts are the same on every system:
/// `given` (--region) when there is one; else the country of the code that the backup's numbers
/// written with one carry most often (`backup`), when the rule knows it; else the country of the
/// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, when it names a known one;
/// else RU. Throws Error naming `given` when it is no region.
RegionChoice ChooseRegion(const std::optional<std::string>& given, const CountryCodeTally& backup);

/// An address as a contact: its key (ContactIdentity::KeyOf) and, for a whole phone number, the
/// digits it is dialled with (ContactIdentity::DialledDigits).
struct Contact {
    std::string key;
    std::vector<std::string> dialledDigits;
};

/// Tells contacts apart; copies share what they have read. Safe to use on many threads at once.
class ContactIdentity {
  public:
    /// Numbers written without their country code are read as numbers of `region`, a country's
    /// two-letter code in any case ("RU", "ua"). Throws Error naming `region` when it is none.
    explicit ContactIdentity(std::string_view region);

    /// The region, in upper case.
    const std::string& Region() const { return region_; }

    /// The contact of `address` (Windows-1251, as the message view shows it): equal for two
    /// addresses when, and only when, they are one contact. For a whole phone number (an address
    /// written as one, IsNumberText) it is the number in international form
    /// ("+79167778899"); for anything else, the address without regard to case and to the
    /// spaces around it, ё read as е.
    std::string KeyOf(std::string_view address) const;

    /// The contact of the message's other party (OtherParty).
    std::string KeyOf(const MessageView& view, MessageType type) const;

    /// The digits a whole phone number `address` is dialled with in full ("79167778899",
    /// "89167778899"); none for any other address.
    std::vector<std::string> DialledDigits(std::string_view address) const;

    /// The key and the dialled digits of `address`, read once.
    Contact ContactOf(std::string_view address) const;

  private:
    struct ReadNumbers;

    // The address read as a whole phone number, or nullopt.
    std::optional<phone_numbers::PhoneNumber> NumberOf(std::string_view address) const;

    std::string region_;
    std::shared_ptr<ReadNumbers> numbers_;
};

}  // namespace varnok::interop
