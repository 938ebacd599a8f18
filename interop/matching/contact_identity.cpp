#include "interop/matching/contact_identity.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "interop/matching/number_text.h"
#include "interop/matching/russian_text.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

// Where neither the backup nor the locale names a country.
constexpr std::string_view kRegionByDefault = "RU";

// Reading a number costs several microseconds with libphonenumber, and a backup holds few
// addresses many times over; past this many, addresses are read each time they come.
constexpr std::size_t kMostRemembered = 1 << 16;

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> LocaleCountry(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const std::string_view territory = locale.substr(underscore + 1, 2);
    const std::size_t after = underscore + 3;
    if (territory.size() != 2 || !IsLetter(territory[0]) || !IsLetter(territory[1]) ||
        (after < locale.size() && locale[after] != '.' && locale[after] != '@')) {
        return std::nullopt;
    }
    return UpperCase(territory);
}

void CountryCodeTally::Add(std::string_view address) {
    std::string key(address);
    auto found = codeOfAddress_.find(key);
    if (found == codeOfAddress_.end()) {
        std::optional<int> code =
            IsNumberText(address) ? phone_numbers::WrittenCountryCode(address) : std::nullopt;
        if (codeOfAddress_.size() >= kMostRemembered) {
            if (code)
                ++counts_[*code];
            return;
        }
        found = codeOfAddress_.emplace(std::move(key), code).first;
    }
    if (found->second)
        ++counts_[*found->second];
}

std::optional<int> CountryCodeTally::MostCarried() const {
    std::optional<int> most;
    for (const auto& [code, count] : counts_) {  // the lowest code first
        if (!most || count > counts_.at(*most))
            most = code;
    }
    return most;
}

std::size_t CountryCodeTally::Count(int countryCode) const {
    const auto found = counts_.find(countryCode);
    return found == counts_.end() ? 0 : found->second;
}

std::size_t CountryCodeTally::Total() const {
    std::size_t total = 0;
    for (const auto& [code, count] : counts_)
        total += count;
    return total;
}

RegionChoice ChooseRegion(const std::optional<std::string>& given, const CountryCodeTally& backup) {
    if (given)
        return {ContactIdentity(*given).Region(), RegionSource::Given};
    if (const std::optional<int> code = backup.MostCarried()) {
        if (std::optional<std::string> region = phone_numbers::MainRegionOf(*code))
            return {std::move(*region), RegionSource::Backup};
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* locale = std::getenv(variable);
        if (locale == nullptr || *locale == '\0')
            continue;
        const std::optional<std::string> country = LocaleCountry(locale);
        if (country && phone_numbers::IsKnownRegion(*country))
            return {*country, RegionSource::Locale};
        break;
    }
    return {std::string(kRegionByDefault), RegionSource::Default};
}

// The numbers read so far, by their address, asked on every thread for every message: a table
// of a fixed number of slots, each taken once for good by an atomic exchange, so that a lookup
// takes no lock and writes nothing that the other threads read. The slots are twice the
// addresses remembered, so that a lookup meets a free slot soon.
struct ContactIdentity::ReadNumbers {
    struct Entry {
        std::size_t hash;
        std::string address;
        std::optional<phone_numbers::PhoneNumber> number;
    };
    static constexpr std::size_t kSlots = 2 * kMostRemembered;

    ReadNumbers() : slots(std::make_unique<std::atomic<const Entry*>[]>(kSlots)) {}
    ~ReadNumbers() {
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            delete slots[slot].load(std::memory_order_relaxed);
    }
    ReadNumbers(const ReadNumbers&) = delete;
    ReadNumbers& operator=(const ReadNumbers&) = delete;

    // The entry of `address`, or null when it was not read yet.
    const Entry* Find(std::string_view address, std::size_t hash) const {
        for (std::size_t slot = hash % kSlots;; slot = (slot + 1) % kSlots) {
            const Entry* entry = slots[slot].load(std::memory_order_acquire);
            if (entry == nullptr || (entry->hash == hash && entry->address == address))
                return entry;
        }
    }

    // Remembers `number` as what `address` reads as, while fewer than kMostRemembered are.
    void Remember(std::string_view address, std::size_t hash,
                  const std::optional<phone_numbers::PhoneNumber>& number) {
        if (remembered.fetch_add(1, std::memory_order_relaxed) >= kMostRemembered)
            return;
        auto made = std::make_unique<Entry>(Entry{hash, std::string(address), number});
        for (std::size_t slot = hash % kSlots;; slot = (slot + 1) % kSlots) {
            const Entry* found = nullptr;
            if (slots[slot].compare_exchange_strong(found, made.get(), std::memory_order_acq_rel,
                                                    std::memory_order_acquire)) {
                made.release();
                return;
            }
            // Another thread read the same address meanwhile: its entry serves.
            if (found->hash == hash && found->address == address)
                return;
        }
    }

    std::unique_ptr<std::atomic<const Entry*>[]> slots;
    std::atomic<std::size_t> remembered{0};
};

ContactIdentity::ContactIdentity(std::string_view region)
    : region_(UpperCase(region)), numbers_(std::make_shared<ReadNumbers>()) {
    if (!phone_numbers::IsKnownRegion(region_)) {
        throw Error("not a region: \"" + std::string(region) +
                    "\" (a country's two-letter code, such as RU, UA or KZ)");
    }
}

std::optional<phone_numbers::PhoneNumber> ContactIdentity::NumberOf(
    std::string_view address) const {
    if (!IsNumberText(address))
        return std::nullopt;
    const std::size_t hash = std::hash<std::string_view>{}(address);
    if (const ReadNumbers::Entry* entry = numbers_->Find(address, hash))
        return entry->number;
    std::optional<phone_numbers::PhoneNumber> number =
        phone_numbers::ReadPhoneNumber(address, region_);
    numbers_->Remember(address, hash, number);
    return number;
}

std::string ContactIdentity::KeyOf(std::string_view address) const {
    return ContactOf(address).key;
}

std::string ContactIdentity::KeyOf(const MessageView& view, MessageType type) const {
    return KeyOf(OtherParty(view, type));
}

std::vector<std::string> ContactIdentity::DialledDigits(std::string_view address) const {
    return ContactOf(address).dialledDigits;
}

Contact ContactIdentity::ContactOf(std::string_view address) const {
    if (std::optional<phone_numbers::PhoneNumber> number = NumberOf(address))
        return {std::move(number->key), std::move(number->dialledDigits)};
    // Never equal to a number's key, which begins with + or a digit.
    return {"text:" + FoldForSearch(Trimmed(address)), {}};
}

}  // namespace varnok::interop
