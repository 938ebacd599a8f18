#include "interop/matching/phone_numbers.h"

#include "interop/matching/number_text.h"

namespace varnok::interop::phone_numbers {

namespace {

// Shorter digit strings are short codes (900, 0611); no number has more digits than E.164's 15.
constexpr std::size_t kFewestDigits = 7;
constexpr std::size_t kMostDigits = 15;

// The country code of Russia and Kazakhstan, and the digits of their numbers with it.
constexpr int kRussianCountryCode = 7;
constexpr std::size_t kRussianDigits = 11;

}  // namespace

bool IsKnownRegion(const std::string& region) {
    return region.size() == 2 && region[0] >= 'A' && region[0] <= 'Z' && region[1] >= 'A' &&
           region[1] <= 'Z';
}

std::optional<PhoneNumber> ReadPhoneNumber(std::string_view address, const std::string& region) {
    std::string digits = DigitsOf(address);
    if (digits.size() < kFewestDigits || digits.size() > kMostDigits)
        return std::nullopt;
    bool international = address.find('+') != std::string_view::npos;
    // Russia and Kazakhstan share the country code 7 and the national prefix 8: 8 916 777-88-99,
    // 7 916 777-88-99 and 916 777-88-99 are +7 916 777-88-99.
    if (!international && (region == "RU" || region == "KZ")) {
        if (digits.size() == kRussianDigits && (digits[0] == '8' || digits[0] == '7')) {
            digits[0] = '7';
            international = true;
        } else if (digits.size() == 10) {
            digits.insert(0, 1, '7');
            international = true;
        }
    }
    // A national number of another country keeps its digits: its country code is not known here.
    PhoneNumber read;
    read.key = international ? "+" + digits : digits;
    read.dialledDigits.push_back(digits);
    if (international && digits.size() == kRussianDigits && digits[0] == '7')
        read.dialledDigits.push_back("8" + digits.substr(1));
    return read;
}

std::optional<int> WrittenCountryCode(std::string_view address) {
    const std::string digits = DigitsOf(address);
    if (address.find('+') == std::string_view::npos || digits.size() != kRussianDigits ||
        digits[0] != '7') {
        return std::nullopt;
    }
    return kRussianCountryCode;
}

std::optional<std::string> MainRegionOf(int countryCode) {
    if (countryCode != kRussianCountryCode)
        return std::nullopt;
    return "RU";
}

}  // namespace varnok::interop::phone_numbers
