#pragma once
// Reading an address as a phone number. Two rules, one chosen when building: libphonenumber's,
// which knows every country's numbering plan; and, where that library is not built (Windows),
// digits compared, with the 8 and 7 in front of a Russian or Kazakh national number normalised.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::interop::phone_numbers {

/// A whole phone number, however it was written.
struct PhoneNumber {
    std::string key;  // the same for every spelling of the number: "+79167778899"
    // The digits of the number as it is dialled in full: internationally ("79167778899") and,
    // when that differs, nationally ("89167778899").
    std::vector<std::string> dialledDigits;
};

/// Whether the rule knows `region`, in upper case, as a country ("RU", "UA", "DE").
bool IsKnownRegion(const std::string& region);

/// `address`, written as a number (IsNumberText), read as a number of `region` (known) when
/// it is not written with its country code; nullopt when it is no whole number (a short code such
/// as "900", too few or too many digits).
std::optional<PhoneNumber> ReadPhoneNumber(std::string_view address, const std::string& region);

/// The country code that `address`, written as a number (IsNumberText), carries when it is a
/// whole number written with one ("+7 916 777-88-99" gives 7); nullopt for any other. Without
/// libphonenumber only 7 is told, the one code whose national spellings that rule reads.
std::optional<int> WrittenCountryCode(std::string_view address);

/// The country that the numbers of `countryCode` are numbers of first (7 gives RU, 1 US, 44 GB),
/// known to IsKnownRegion; nullopt for a code the rule does not know.
std::optional<std::string> MainRegionOf(int countryCode);

}  // namespace varnok::interop::phone_numbers
