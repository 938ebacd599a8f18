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

}  // namespace varnok::interop::phone_numbers
