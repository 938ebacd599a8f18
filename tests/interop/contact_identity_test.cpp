// Which addresses are one contact, by the rule this test is built with: libphonenumber's
// (VARNOK_TEST_PHONE_NUMBER_LIBRARY 1) or the digits of the build without it (0).

#include "interop/matching/contact_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interop/matching/number_text.h"
#include "platform/errors.h"
#include "support/environment.h"

namespace varnok::interop {
namespace {

using testing::ScopedEnvironmentVariable;

// A constant instead of `#if`, so both branches of each choice below are compiled in either build,
// and only the expected result differs.
constexpr bool kLibraryRule = VARNOK_TEST_PHONE_NUMBER_LIBRARY;

// One pair of addresses with the answer expected under each rule. Both answers stand in the same
// row, so a new row has to state what the library and the bare digits each make of it.
struct SpellingCase {
    const char* region;
    const char* a;  // Windows-1251 as the view shows it; the Russian ones are written as bytes
    const char* b;
    bool oneWithLibrary;
    bool oneWithDigits;
};

// Where the rules differ, libphonenumber knows the numbering plan of the country.
constexpr SpellingCase kSpellings[] = {
    {"RU", "+7 916 777-88-99", "89167778899", true, true},
    {"RU", "89167778899", "+79167778899", true, true},
    {"RU", "8 (916) 777-88-99", "9167778899", true, true},
    {"RU", "79167778899", "+7 (916) 777 88 99", true, true},
    {"RU", "+7.916.777.88.99", "8-916-777-88-99", true, true},
    {"ru", "8 916 777 88 99", "+79167778899", true, true},
    {"KZ", "8 701 123 45 67", "+7 701 123 45 67", true, true},
    {"RU", "+79167778899", "+79167778898", false, false},
    {"RU", "+79167778899", "+7916777889", false, false},
    {"RU", "+7 900 123", "+79001230000", false, false},
    {"UA", "8 916 777 88 99", "+79167778899", false, false},
    {"DE", "030 1234567", "+49 30 1234567", true, false},
    {"UA", "044 123 4567", "+380 44 123 4567", true, false},
    {"RU", "810 49 30 1234567", "+49 30 1234567", true, false},
    // Not numbers: compared as text, without regard to case and the spaces around, ё as е.
    {"RU", "MTS", "mts", true, true},
    {"RU", " MTS ", "MTS", true, true},
    {"RU", "MTS", "MTS Info", false, false},
    {"RU", "\xC0\xEB\xB8\xED\xE0", "\xE0\xEB\xE5\xED\xE0", true, true},  // Алёна, алена
    {"RU", "900", "8900", false, false},                                 // short codes
    {"RU", "0611", "+7 0611", false, false},
    {"RU", "900", " 900", true, true},
    {"RU", "1-800-FLOWERS", "18003569377", false, false},  // letters: text
    {"RU", "+7001", "7001", false, false},
    {"RU", "7+9167778899", "79167778899", false, false},  // a plus inside: text
    {"RU", "", " ", true, true},
};

TEST(ContactIdentity, TellsSpellingsOfOneContactFromOthers) {
    for (const SpellingCase& test : kSpellings) {
        // The assertion below is the same line for all rows; the trace tells which row failed.
        SCOPED_TRACE(std::string(test.region) + ": \"" + test.a + "\" and \"" + test.b + "\"");
        // Built anew for each row because the region decides the key: "8 916 777 88 99" equals
        // "+79167778899" with RU but not with UA.
        const ContactIdentity contacts(test.region);
        const bool one = kLibraryRule ? test.oneWithLibrary : test.oneWithDigits;
        // Compares whether the keys are equal, not what they contain, so the form of a key can
        // change without touching the table.
        EXPECT_EQ(contacts.KeyOf(test.a) == contacts.KeyOf(test.b), one);
    }
}

TEST(NumberText, TellsANumberAsWrittenFromOtherText) {
    const std::string mostDigits(kMostNumberDigits, '1');
    const struct {
        std::string text;
        bool number;
    } cases[] = {
        {"+7 (916) 777-88-99", true},
        {"  8.916.777.88.99 ", true},
        {"5", true},
        {"7+916", false},
        {"++7", false},
        {"+", false},
        {" ", false},
        {"at 5 pm", false},
        {"18:30", false},
        {"1-800-FLOWERS", false},
        // No longer than a number: the longest text is read in bounded time.
        {mostDigits, true},
        {mostDigits + "1", false},
        {std::string(30'000, '1'), false},
        {"1" + std::string(kMostNumberCharacters - 1, '-'), true},
        {"1" + std::string(kMostNumberCharacters, '-'), false},
        {"1" + std::string(30'000, ' ') + "1", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text.substr(0, 80));
        EXPECT_EQ(IsNumberText(test.text), test.number);
    }
}

TEST(NumberText, ReadsDigitsOfOtherScriptsAsAsciiDigits) {
    EXPECT_EQ(WithAsciiDigits("\uFF10\uFF19 \u0660\u0669 \u06F0\u06F9"), "09 09 09");
    // Their neighbours, and a form cut short, stay as they are.
    EXPECT_EQ(WithAsciiDigits("\uFF0F\uFF1A\u065F\u066A\u06EF\u06FA"),
              "\uFF0F\uFF1A\u065F\u066A\u06EF\u06FA");
    EXPECT_EQ(WithAsciiDigits("1\xEF\xBC"), "1\xEF\xBC");
    EXPECT_EQ(WithAsciiDigits("+7 916 Ёлка"), "+7 916 Ёлка");
}

TEST(ContactIdentity, GivesTheDigitsAWholeNumberIsDialledWith) {
    using Digits = std::vector<std::string>;
    const ContactIdentity russian("RU");
    EXPECT_EQ(russian.DialledDigits("8 (916) 777-88-99"), (Digits{"79167778899", "89167778899"}));
    EXPECT_EQ(russian.DialledDigits("+7 916 777-88-99"), (Digits{"79167778899", "89167778899"}));
    const Digits german =
        kLibraryRule ? Digits{"49301234567", "0301234567"} : Digits{"49301234567"};
    EXPECT_EQ(russian.DialledDigits("+49 30 1234567"), german);
    EXPECT_EQ(russian.DialledDigits("MTS"), Digits{});
    EXPECT_EQ(russian.DialledDigits("900"), Digits{});
    // Read once with its key, as the page of conversations reads each message's party.
    const Contact contact = russian.ContactOf("8 (916) 777-88-99");
    EXPECT_EQ(contact.key, russian.KeyOf("8 (916) 777-88-99"));
    EXPECT_EQ(contact.dialledDigits, (Digits{"79167778899", "89167778899"}));
    EXPECT_EQ(russian.ContactOf("MTS").key, russian.KeyOf("MTS"));
    EXPECT_EQ(russian.ContactOf("MTS").dialledDigits, Digits{});
}

// What one region read never answers for another, on the same thread or on any other.
TEST(ContactIdentity, ReadsANumberByItsOwnRegionWhateverAnotherReadBefore) {
    const ContactIdentity russian("RU");
    const ContactIdentity german("DE");
    const std::string russianKey = russian.KeyOf("8 916 777-88-99");
    std::string germanKeyElsewhere;
    std::thread([&] { germanKeyElsewhere = german.KeyOf("8 916 777-88-99"); }).join();
    EXPECT_EQ(russianKey, "+79167778899");
    EXPECT_NE(german.KeyOf("8 916 777-88-99"), russianKey);
    EXPECT_EQ(german.KeyOf("8 916 777-88-99"), germanKeyElsewhere);
    EXPECT_EQ(ContactIdentity("ru").KeyOf("8 916 777-88-99"), russianKey);
}

TEST(ContactIdentity, TakesTwoLetterRegionsItKnows) {
    EXPECT_EQ(ContactIdentity("ru").Region(), "RU");
    EXPECT_EQ(ContactIdentity("Ua").Region(), "UA");
    // The last one is two bytes long, so a check of length alone would let it through; the bytes
    // must be Latin letters.
    for (const char* region : {"", "R", "RUS", "7", "R1", "\xF0\xF3"}) {  // the last: "ру"
        SCOPED_TRACE(region);
        // Braces are needed: with parentheses the statement would declare a variable named
        // `region` instead of constructing from it.
        EXPECT_THROW(ContactIdentity{region}, Error);
    }
    // A code no country has: only libphonenumber knows the list.
    if (kLibraryRule)
        EXPECT_THROW(ContactIdentity{"QQ"}, Error);
    else
        EXPECT_EQ(ContactIdentity("QQ").Region(), "QQ");
}

// A country is two letters after the underscore, given back in upper case; what follows "." or "@"
// plays no part. "es_419" and "ru_RUS" have a longer part there and so name no country.
TEST(ContactIdentity, ReadsTheCountryOfALocaleName) {
    const struct {
        const char* locale;
        std::optional<std::string> country;
    } cases[] = {
        {"ru_RU.UTF-8", "RU"},     {"de_DE@euro", "DE"}, {"uk_UA", "UA"},
        {"en_us.utf8", "US"},      {"C", std::nullopt},  {"POSIX", std::nullopt},
        {"C.UTF-8", std::nullopt}, {"ru", std::nullopt}, {"es_419.UTF-8", std::nullopt},
        {"ru_RUS", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.locale);
        EXPECT_EQ(LocaleCountry(test.locale), test.country);
    }
}

TEST(ContactIdentity, ChoosesItsRegionByRegionThenTheBackupThenTheLocale) {
    CountryCodeTally russian;  // mostly +7, as the numbers of a Russian phone
    for (const char* address : {"+79167778899", " +49 30 1234567", "+7 916 777-88-98",
                                "+380 44 123 4567", "+79167778899", "89001234567", "MTS"})
        russian.Add(address);
    CountryCodeTally tied;  // as often +380 as +49: the lower code
    for (const char* address : {"+380 44 123 4567", "+49 30 1234567"})
        tied.Add(address);
    CountryCodeTally none;  // no number written with a country code
    for (const char* address : {"89167778899", "9167778899", "900", "+7 900", "MTS", ""})
        none.Add(address);
    const struct {
        std::optional<std::string> given;
        const CountryCodeTally& backup;
        std::optional<std::string> all;
        std::optional<std::string> messages;
        std::optional<std::string> lang;
        const char* region;
        RegionSource source;
    } cases[] = {
        {"ua", russian, "de_DE.UTF-8", {}, {}, "UA", RegionSource::Given},
        {{}, russian, "de_DE.UTF-8", {}, {}, "RU", RegionSource::Backup},
        {{}, russian, {}, {}, "en_US.UTF-8", "RU", RegionSource::Backup},
        {{},
         tied,
         {},
         {},
         {},
         kLibraryRule ? "DE" : "RU",
         kLibraryRule ? RegionSource::Backup : RegionSource::Default},
        {{}, none, "de_DE.UTF-8", "uk_UA.UTF-8", "kk_KZ.UTF-8", "DE", RegionSource::Locale},
        {{}, none, {}, "uk_UA.UTF-8", "kk_KZ.UTF-8", "UA", RegionSource::Locale},
        {{}, none, {}, {}, "kk_KZ.UTF-8", "KZ", RegionSource::Locale},
        {{}, none, {}, {}, {}, "RU", RegionSource::Default},
        {{}, none, "C.UTF-8", {}, "de_DE.UTF-8", "RU", RegionSource::Default},  // no country
        {{}, none, "", "", "de_DE.UTF-8", "DE", RegionSource::Locale},          // empty is not set
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.region) + " " + test.all.value_or("-") + " " +
                     test.lang.value_or("-"));
        const ScopedEnvironmentVariable all("LC_ALL", test.all);
        const ScopedEnvironmentVariable messages("LC_MESSAGES", test.messages);
        const ScopedEnvironmentVariable lang("LANG", test.lang);
        const RegionChoice choice = ChooseRegion(test.given, test.backup);
        EXPECT_EQ(choice.region, test.region);
        EXPECT_EQ(choice.source, test.source);
    }
    EXPECT_THROW(ChooseRegion("RUS", none), Error);
}

TEST(ContactIdentity, CountsTheCountryCodesNumbersAreWrittenWith) {
    CountryCodeTally tally;
    for (const char* address :
         {" +7 916 777-88-99", "+79167778899", "+7 916 777-88-99", "+49 30 1234567", "89167778899",
          "9167778899", "900", "+7 900", "MTS", ""})
        tally.Add(address);
    EXPECT_EQ(tally.MostCarried(), 7);
    EXPECT_EQ(tally.Count(7), 3U);
    EXPECT_EQ(tally.Count(49), kLibraryRule ? 1U : 0U);  // the digits tell +7 alone
    EXPECT_EQ(tally.Total(), kLibraryRule ? 4U : 3U);
    EXPECT_EQ(CountryCodeTally().MostCarried(), std::nullopt);
}

TEST(ContactIdentity, KeysAMessageByItsOtherParty) {
    // Sender and recipient are different numbers, so taking the wrong side for a message type
    // gives another key. The leading spaces must not affect the key.
    MessageView view;
    view.Sender = " +7 916 777-88-99";
    view.Recipient = " 89001234567";
    const ContactIdentity contacts("RU");
    EXPECT_EQ(contacts.KeyOf(view, MessageType::Received), contacts.KeyOf("89167778899"));
    EXPECT_EQ(contacts.KeyOf(view, MessageType::Sent), contacts.KeyOf("+79001234567"));
}

}  // namespace
}  // namespace varnok::interop
