/*
 * Compares text and number conversions with tables of expected results, and the two converters
 * that take many units at once with slower references covering all 65536 two-byte units. For UTF-8
 * the reference is the slow decoder; for the one-byte text it is the one-unit function, which a
 * table checks first. The hexadecimal, bit-string and seven-bit tests concentrate on what happens
 * at the limits: empty text, wrong digits, overflow and input that ends in the middle of a
 * character.
 */
#include "format/conversions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/backup_builder.h"
#include "support/bit_strings.h"
#include "support/slow_decoder.h"

namespace varnok {
namespace {

using namespace std::string_literals;

struct UnitCase {
    std::uint8_t high;
    std::uint8_t low;
    std::string expected;
};

// Reserves three bytes per unit, the most one needs: a surrogate pair takes four bytes but spends
// two units, so it fits within its six. The writer returns the end of what it wrote, and the
// string is cut there.
std::string UnitsAsUtf8(const testing::Bytes& units) {
    std::string utf8(3 * units.size() / 2, '\0');
    utf8.resize(static_cast<std::size_t>(
        WriteUnicodeUnitsAsUtf8(utf8.data(), units.data(), units.size() / 2) - utf8.data()));
    return utf8;
}

TEST(UnicodeUnitsAsUtf8, EncodesEachWidthAndJoinsSurrogatePairs) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"A", "A"},
        {u"\0"s, "\0"s},
        {u"é", "\xC3\xA9"},
        {u"\u07FF", "\xDF\xBF"},
        {u"Ж", "\xD0\x96"},
        {u"€", "\xE2\x82\xAC"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"\xD800", "\xEF\xBF\xBD"},  // a high half at the end
        {u"\xDBFF"
         u"A",
         "\xEF\xBF\xBD"
         "A"},                                          // a high half before no low one
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the halves in the wrong order
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    };
    for (const auto& [units, utf8] : cases)
        EXPECT_EQ(UnitsAsUtf8(testing::Ucs2(units)), utf8) << testing::Ucs2(units).size();
}

TEST(UnicodeUnitsAsUtf8, ConvertingManyUnitsAtOnceGivesTheObviousEncoding) {
    // Every unit in order, at every offset from the groups of four converted at once, then runs
    // where Latin, Russian and other units mix within such groups.
    std::u16string units;
    // The counter is wider than a unit because a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would not end. Counting upwards also puts 0xDBFF right before 0xDC00, so the run holds
    // one valid pair among lone halves.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit)
        units += static_cast<char16_t>(unit);
    units += u"abcdЖжЁёabЖжcdЁёaЖ€bжЁ中\U0001F600abcd";
    for (std::size_t offset = 0; offset < 4; ++offset) {
        const std::u16string shifted = std::u16string(offset, u'x') + units;
        // One element per UTF-16 unit, not per character: surrogate halves stay apart, and joining
        // them is left to the slow decoder.
        const std::vector<char32_t> codeUnits(shifted.begin(), shifted.end());
        EXPECT_EQ(UnitsAsUtf8(testing::Ucs2(shifted)), testing::SlowUnitsAsUtf8(codeUnits))
            << offset;
    }
}

TEST(UnicodeUnitToAnsi, MapsEachRangeOfTheTable) {
    // Russian letters lie 0x350 above their one-byte codes: 0x0410 - 0x350 = 0xC0 and 0x044F -
    // 0x350 = 0xFF. 0x0401 and 0x0451 stand outside that run, and the other units here with high
    // byte 0x04 give one "?". With the remaining high bytes a unit gives two characters, one per
    // byte: "!" up to 0x80 and "?" from 0x81, so 0x09 0x81 becomes "!?".
    const UnitCase cases[] = {
        {0x00, 0x41, "A"},    {0x00, 0x00, "\0"s},  {0x00, 0xE9, "\xE9"}, {0x04, 0x10, "\xC0"},
        {0x04, 0x4F, "\xFF"}, {0x04, 0x2F, "\xDF"}, {0x04, 0x01, "\xA8"}, {0x04, 0x51, "\xB8"},
        {0x04, 0x50, "?"},    {0x04, 0x00, "?"},    {0x04, 0x0F, "?"},    {0x20, 0x19, "!!"},
        {0x80, 0x80, "!!"},   {0x09, 0x81, "!?"},   {0xFF, 0xFD, "??"},   {0x81, 0x00, "?!"},
        {0x05, 0x10, "!!"},   {0x03, 0xFF, "!?"},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(UnicodeUnitToAnsi(c.high, c.low), c.expected)
            << std::hex << int{c.high} << " " << int{c.low};
    }
}

TEST(UnicodeUnitToAnsi, ConvertingManyUnitsAtOnceGivesTheSameCharacters) {
    // Every unit in order, then units whose high bytes mix 0x00, 0x04 and others within groups
    // of four, where many units are converted at once.
    std::vector<std::uint8_t> units;
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        units.push_back(static_cast<std::uint8_t>(unit >> 8));
        units.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    // Ten high bytes against groups of four: successive groups start at entries 0, 4, 8, 2 and 6,
    // so five different mixes pass before the pattern repeats.
    const std::uint8_t highs[] = {0x00, 0x04, 0x04, 0x00, 0x20, 0x04, 0x05, 0x00, 0x84, 0x04};
    for (unsigned i = 0; i < 4000; ++i) {
        units.push_back(highs[i % std::size(highs)]);
        // 37 is odd, so the low byte runs through all 256 values before it repeats.
        units.push_back(static_cast<std::uint8_t>(i * 37));
    }
    std::string expected;
    for (std::size_t i = 0; i < units.size(); i += 2) {
        expected += UnicodeUnitToAnsi(units[i], units[i + 1]);
    }
    // Two characters per unit, the longest result in the table above, is as many as there are
    // input bytes.
    std::string converted(units.size(), '\0');
    char* end = WriteUnicodeUnitsAsAnsi(converted.data(), units.data(), units.size() / 2);
    converted.resize(static_cast<std::size_t>(end - converted.data()));
    EXPECT_EQ(converted, expected);
}

TEST(HexToNumber, ReadsDigitsOfEitherCase) {
    EXPECT_EQ(HexToNumber("0000011F71FB04CB"), 1234567890123);
    EXPECT_EQ(HexToNumber("FF"), 255);
    EXPECT_EQ(HexToNumber("ff"), 255);
    EXPECT_EQ(HexToNumber("00"), 0);
    EXPECT_EQ(HexToNumber(""), 0);
    EXPECT_EQ(HexToNumber("7FFFFFFFFFFFFFFF"), INT64_MAX);
    // Zeros in front of sixteen digits contribute nothing, however far out they stand.
    EXPECT_EQ(HexToNumber("000000000000000000000001"), 1);
}

TEST(HexToNumber, FailsForAContributionOf2To63OrMore) {
    // The top digit alone decides here: 8 * 16^15 is 2^63, one more than INT64_MAX, and a 1 in the
    // seventeenth place is 2^64.
    for (const char* digits : {"8000000000000000", "F000000000000000", "10000000000000000"}) {
        try {
            HexToNumber(digits);
            ADD_FAILURE() << digits << " did not fail";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), "hexadecimal number out of range: "s + digits);
        }
    }
    EXPECT_THROW(HexToNumber("1G"), Error);
}

TEST(HexByteToBits, GivesFourBitsPerDigit) {
    // A wrong first digit counts as 0000, while a wrong or missing second digit adds nothing, so
    // "G5" gives eight bits and "AG" four.
    const std::pair<const char*, const char*> cases[] = {
        {"A5", "10100101"}, {"0F", "00001111"}, {"a5", "10100101"}, {"FF", "11111111"},
        {"G5", "00000101"}, {"A", "1010"},      {"AG", "1010"},     {"", "0000"},
    };
    for (const auto& [text, bits] : cases)
        EXPECT_EQ(HexByteToBits(text), bits) << text;
}

TEST(BitsToNumber, SumsPowersModulo32Bits) {
    EXPECT_EQ(BitsToNumber("10100101"), 165);
    EXPECT_EQ(BitsToNumber(""), 0);
    // One wrong digit makes the whole result 0; skipping the 2 would have given 8 + 1 = 9.
    EXPECT_EQ(BitsToNumber("1021"), 0);
    EXPECT_EQ(BitsToNumber(std::string(32, '1')), -1);
    // The 33rd digit from the right wraps round to 2^0: the sum is 2^32, cut to 0.
    EXPECT_EQ(BitsToNumber(std::string(33, '1')), 0);
    EXPECT_EQ(BitsToNumber("1" + std::string(31, '0')), INT32_MIN);
}

TEST(UnpackSeptets, TakesTheTopSevenBitsOfTheFirstByteFirst) {
    // 0x90 without its lowest bit is 1001000, or 0x48, "H"; the low seven bits of 0x69 are "i".
    const std::uint8_t bytes[] = {0x90, 0x69};
    // The third character is the top bit of 0x69 and the zero byte after the input.
    EXPECT_EQ(UnpackSeptets(bytes), "Hi\0"s);
}

TEST(UnpackSeptets, GivesEightNDivSevenPlusOneCharacters) {
    // The division drops the remainder: 6 bytes give 48 / 7 = 6, plus 1 is 7, and 7 bytes give 56
    // / 7 = 8, plus 1 is 9.
    for (const auto& [inputBytes, characters] :
         {std::pair{1, 2}, {6, 7}, {7, 9}, {8, 10}, {14, 17}, {15, 18}}) {
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(inputBytes), 0xFF);
        EXPECT_EQ(UnpackSeptets(bytes).size(), static_cast<std::size_t>(characters)) << inputBytes;
    }
}

TEST(UnpackSeptets, UndoesPackingAcrossSevenByteGroups) {
    const std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
    const std::string unpacked = UnpackSeptets(testing::PackSeptets(text));
    EXPECT_EQ(unpacked.substr(0, text.size()), text);
    // Unpacking may give more characters than were packed, so the tail is allowed as long as it is
    // all zeros.
    EXPECT_EQ(unpacked.find_first_not_of('\0', text.size()), std::string::npos);
}

}  // namespace
}  // namespace varnok
