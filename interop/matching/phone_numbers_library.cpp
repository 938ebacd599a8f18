#include <phonenumbers/phonenumberutil.h>

#include <set>

#include "interop/matching/number_text.h"
#include "interop/matching/phone_numbers.h"

namespace varnok::interop::phone_numbers {

using i18n::phonenumbers::PhoneNumberUtil;

bool IsKnownRegion(const std::string& region) {
    std::set<std::string> regions;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    return regions.contains(region);
}

std::optional<PhoneNumber> ReadPhoneNumber(std::string_view address, const std::string& region) {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    i18n::phonenumbers::PhoneNumber number;
    // A number of possible length, not only one of the ranges given out today: old backups hold
    // numbers of ranges since changed.
    if (util.Parse(std::string(address), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !util.IsPossibleNumber(number)) {
        return std::nullopt;
    }
    PhoneNumber read;
    util.Format(number, PhoneNumberUtil::E164, &read.key);
    std::string national;
    util.Format(number, PhoneNumberUtil::NATIONAL, &national);
    read.dialledDigits.push_back(DigitsOf(read.key));
    if (std::string nationalDigits = DigitsOf(national); nationalDigits != read.dialledDigits[0])
        read.dialledDigits.push_back(std::move(nationalDigits));
    return read;
}

std::optional<int> WrittenCountryCode(std::string_view address) {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    i18n::phonenumbers::PhoneNumber number;
    // With no region to fall back on, only a number written with its country code is read.
    if (util.Parse(std::string(address), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !util.IsPossibleNumber(number)) {
        return std::nullopt;
    }
    return number.country_code();
}

std::optional<std::string> MainRegionOf(int countryCode) {
    std::string region;
    PhoneNumberUtil::GetInstance()->GetRegionCodeForCountryCode(countryCode, &region);
    if (!IsKnownRegion(region))
        return std::nullopt;
    return region;
}

}  // namespace varnok::interop::phone_numbers
