/*
 * Checks how BackupReader turns the bytes of a backup record into a MessageView, the facts it
 * returns and the errors it raises. Records are described by a BackupSpec, built into bytes and
 * decoded, mostly into a view already filled with stale values, so that a field the reader forgets
 * to set shows up. DecodeRecord is given bytes in memory, while ShowBackupRecord is given paths to
 * real files, which it may also pass over or refuse. Folder and text come in two forms,
 * Windows-1251 and UTF-8, and both are compared. Several tests decode more than once with the same
 * reader, because nothing of one record may reach the next.
 */
#include "format/backup_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#include "platform/windows_system.h"
#else
#include <sys/stat.h>
#endif

#include "format/ansi_text.h"
#include "format/conversions.h"
#include "platform/errors.h"
#include "support/backup_builder.h"
#include "support/character_table.h"
#include "support/platform.h"
#include "support/stale_view.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using namespace std::string_literals;
using testing::BackupSpec;
using testing::Bytes;
using testing::MmsPart;
using testing::StaleView;
using testing::Ucs2;

// Lets expected values stand in the tests as readable UTF-8 while the fields hold Windows-1251
// bytes.
std::string Utf8(const AnsiText& text) {
    return Windows1251ToUtf8(text);
}

// GoogleTest makes a new fixture for each test, so the reader is shared by the decodes of one test
// but not between tests.
class Reader : public ::testing::Test {
  protected:
    // Builds `spec` and decodes it into a stale view, leaving the returned facts in facts_. An
    // Error from the reader passes through, and the view is lost with it; a test that needs the
    // view after an error calls DecodeRecord itself.
    MessageView Decode(const BackupSpec& spec, TraceMode trace = TraceMode::Build) {
        MessageView view = StaleView();
        const Bytes bytes = spec.Build();
        facts_ = reader_.DecodeRecord(bytes, view, trace);
        return view;
    }

    BackupReader reader_;
    // From the latest call of Decode; direct calls of the reader do not change it.
    RecordFacts facts_;
};

// The plain case on which the others build, a default BackupSpec. Folder, kind, addresses and time
// begin with a space that belongs to the value; status and text have none.
TEST_F(Reader, ShowsARussianSms) {
    const MessageView view = Decode(BackupSpec{});
    EXPECT_EQ(Utf8(view.Folder), " Входящие");
    EXPECT_EQ(view.Kind, " sms");
    EXPECT_EQ(view.Sender, " +79001234567");
    EXPECT_EQ(view.Recipient, " +79007654321");
    EXPECT_EQ(view.DateTime, " 00:00:00 01.1.2008");
    EXPECT_EQ(Utf8(view.Status), "Прочитано, не заблокировано");
    EXPECT_EQ(Utf8(view.Text), "Привет!");
    EXPECT_TRUE(view.PartSizes.empty());
    // 1199145600000 ms after the start of 1970 is midnight UTC on 1 January 2008, the moment
    // DateTime shows.
    EXPECT_EQ(facts_, (RecordFacts{1199145600000, 1, true, false}));
}

TEST_F(Reader, NamesTheKindByItsByte) {
    for (const auto& [kind, text] : {std::pair<std::uint8_t, const char*>{1, " sms"},
                                     {3, " mms"},
                                     {2, " ???"},
                                     {0, " ???"},
                                     {255, " ???"}}) {
        BackupSpec spec;
        spec.kind = kind;
        // The kind is a byte, which a stream would print as a character; int{kind} prints its
        // number.
        EXPECT_EQ(Decode(spec).Kind, text) << int{kind};
    }
}

TEST_F(Reader, TellsReadAndLockedState) {
    struct Case {
        std::uint8_t readFlag;
        std::size_t textBytes;  // 256 or more sets the byte the locked flag is read from
        const char* status;
    };
    // The length is stored in two bytes, high byte first, and any high byte but 0 means locked: 4
    // is 0x0004, 256 is 0x0100 and 600 is 0x0258. The read flag likewise counts as set for any
    // value but 0, as the 7 shows.
    for (const Case& c :
         {Case{1, 4, "Прочитано, не заблокировано"}, Case{0, 4, "Не прочитано, не заблокировано"},
          Case{7, 256, "Прочитано, заблокировано"}, Case{0, 600, "Не прочитано, заблокировано"}}) {
        BackupSpec spec;
        spec.readFlag = c.readFlag;
        spec.text = Ucs2(std::u16string(c.textBytes / 2, u'a'));
        const MessageView view = Decode(spec);
        EXPECT_EQ(Utf8(view.Status), c.status) << int{c.readFlag} << " " << c.textBytes;
        // Two stored bytes make one Windows-1251 character, so 600 bytes give 300. The locked flag
        // does not shorten the text.
        EXPECT_EQ(view.Text.size(), c.textBytes / 2);
    }
}

TEST_F(Reader, KeepsOnlyLowBytesOfAddressesWithoutSchemeLetters) {
    struct Case {
        Bytes field;
        const char* shown;
    };
    const Case cases[] = {
        {Ucs2(u"sms:+49"), " +49"},
        {Ucs2(u"mms://Mary/Sam"), " MarySa"},  // only the lower-case letters m and s go
        {Ucs2(u"\u0410\u0411"), " \x10\x11"},  // a Cyrillic unit keeps its low byte
        {Bytes{0x00, 0x41, 0x00}, " A"},       // an odd last byte is ignored
        {Bytes{0x00}, " "},
    };
    for (const Case& c : cases) {
        BackupSpec spec;
        spec.sender = c.field;
        spec.recipient = c.field;
        const MessageView view = Decode(spec);
        EXPECT_EQ(view.Sender, c.shown);
        EXPECT_EQ(view.Recipient, c.shown);
    }
}

// The second record goes through the same reader and into the same view as the first, so an
// address left in either would show. An empty address is a single space.
TEST_F(Reader, EmptyAddressesNeverShowTheAddressOfTheMessageBefore) {
    MessageView view = Decode(BackupSpec{});
    BackupSpec anonymous;
    anonymous.sender.clear();
    anonymous.recipient.clear();
    const Bytes bytes = anonymous.Build();
    reader_.DecodeRecord(bytes, view);
    EXPECT_EQ(view.Sender, " ");
    EXPECT_EQ(view.Recipient, " ");
}

TEST_F(Reader, IgnoresTheOddLastByteOfFolderAndText) {
    BackupSpec spec;
    // 04 10 is the letter А, 0xC0 in Windows-1251; the second 04 is half a unit and is dropped.
    spec.folder = Bytes{0x04, 0x10, 0x04};
    spec.text = Bytes{0x00, 0x4F, 0x00, 0x4B, 0x00};
    const MessageView view = Decode(spec);
    EXPECT_EQ(view.Folder, " \xC0");
    EXPECT_EQ(view.Text, "OK");
}

TEST_F(Reader, KeepsCharactersOfCodeZeroForTheDisplayToCut) {
    BackupSpec spec;
    // The s suffix makes a string that knows its length; a plain literal would end at the first
    // zero.
    spec.folder = Ucs2(u"ab\0cd"s);
    spec.text = Ucs2(u"x\0y"s);
    const MessageView view = Decode(spec);
    EXPECT_EQ(view.Folder, " ab\0cd"s);
    // The view keeps all five characters and the zero is cut at display, so code that takes a
    // field for display must go through ShownText.
    EXPECT_EQ(ShownText(view.Folder), " ab");
    EXPECT_EQ(ShownText(view.Text), "x");
}

// Takes each set of characters through both forms: `shown` is what UTF-8 must give, `exported`
// what Windows-1251 must give, where not every character has a place.
TEST_F(Reader, KeepsEveryStoredCharacterOfTheFolderAndTheTextInUtf8) {
    for (const testing::StoredCharacters& characters : testing::CharacterTable()) {
        SCOPED_TRACE(characters.name);
        const MessageView view = Decode(testing::SmsHolding(characters));
        // The folder begins with a space and the text does not, yet both are compared with the
        // same string: ShownField takes that space off.
        EXPECT_EQ(ShownField(view.FolderUtf8), characters.shown);
        EXPECT_EQ(ShownText(view.TextUtf8), characters.shown);
        // The Windows-1251 fields stay as they were.
        EXPECT_EQ(ShownField(view.Folder), characters.exported);
        EXPECT_EQ(ShownText(view.Text), characters.exported);
    }
}

TEST_F(Reader, KeepsCharactersOfCodeZeroInTheUtf8TextsToo) {
    BackupSpec spec;
    spec.folder = Ucs2(u"é\0ü"s);
    spec.text = Ucs2(u"x\0中"s);
    const MessageView view = Decode(spec);
    EXPECT_EQ(view.FolderUtf8, " é\0ü"s);
    EXPECT_EQ(view.TextUtf8, "x\0中"s);
}

// In UTF-8 a whole pair becomes one character and a lone half U+FFFD. Pairs are joined within a
// part and not across two, so the halves that end one part and begin another stay apart.
TEST_F(Reader, JoinsSurrogatePairsWithinEachMmsTextPart) {
    BackupSpec spec;
    spec.kind = 3;
    spec.text.clear();
    // A pair split between two parts is two lone halves; the packed text comes last.
    spec.parts = {MmsPart::Text(u"é\U0001F600"), MmsPart::Packed("Hi"), MmsPart::Text(u"a\xD83D"),
                  MmsPart::Text(u"b\xDE00Ω")};
    const MessageView view = Decode(spec);
    EXPECT_EQ(ShownText(view.TextUtf8), "é😀a\uFFFDb\uFFFDΩHi");
    // Windows-1251 works unit by unit: é keeps its low byte E9, each half of a surrogate pair
    // becomes "?!", whole pair or not, and Ω becomes "!?".
    EXPECT_EQ(ShownText(view.Text), "\xE9?!?!a?!b?!!?Hi");
}

TEST_F(Reader, JoinsASurrogatePairThatTheEndOfTheDataCutsInTwo) {
    BackupSpec spec;
    spec.folder = Ucs2(std::u16string(60, u'f'));  // more than 100 bytes before the text ends
    spec.text = Ucs2(u"\U0001F600");               // D83D DE00
    // No padding, so the data ends with the text's last byte.
    spec.minimumSize = 0;
    Bytes bytes = spec.Build();
    // The byte to be taken off must be 0, or the zero read in its place would make another
    // character and the pair would not come out whole.
    ASSERT_EQ(bytes.back(), 0x00);
    bytes.pop_back();  // the low half's low byte lies past the data, where everything reads as 0
    MessageView view;
    reader_.DecodeRecord(bytes, view);
    EXPECT_EQ(view.TextUtf8, "😀");
}

// A form that was not asked for must come back empty, not with what the view held before;
// everything else must be the same whichever form is built.
TEST_F(Reader, BuildsEachFormOfTheTextsOnlyWhenAsked) {
    BackupSpec spec;
    spec.text = Ucs2(u"café");
    const Bytes bytes = spec.Build();
    const MessageView both = Decode(spec);
    EXPECT_EQ(both.TextUtf8, "café");
    EXPECT_EQ(both.Text, "caf\xE9");

    MessageView ansiOnly = StaleView();
    reader_.DecodeRecord(bytes, ansiOnly, TraceMode::Build, TextForms::Windows1251);
    EXPECT_EQ(ansiOnly.FolderUtf8, "");
    EXPECT_EQ(ansiOnly.TextUtf8, "");
    // The full result less the two UTF-8 fields; comparing whole views also covers sender, status,
    // sizes and trace.
    MessageView expected = both;
    expected.FolderUtf8.clear();
    expected.TextUtf8.clear();
    EXPECT_EQ(ansiOnly, expected);

    MessageView utf8Only = StaleView();
    reader_.DecodeRecord(bytes, utf8Only, TraceMode::Build, TextForms::Utf8);
    EXPECT_EQ(utf8Only.Folder, "");
    EXPECT_EQ(utf8Only.Text, "");
    expected = both;
    expected.Folder.clear();
    expected.Text.clear();
    EXPECT_EQ(utf8Only, expected);
}

// Text parts are joined in their order, but packed parts are unpacked together after the last of
// them, so "packed" moves from the middle to the end.
TEST_F(Reader, JoinsTextPartsAndThenUnpacksAllPackedParts) {
    BackupSpec spec;
    spec.kind = 3;
    spec.text.clear();
    MmsPart hello = MmsPart::Text(u"Hello, ");
    MmsPart packed = MmsPart::Packed("packed");
    packed.sender = Ucs2(u"\u0418\u0432\u0430\u043D");     // "Иван"
    MmsPart world = MmsPart::Text(u"\u043C\u0438\u0440");  // "мир", starts with 0x04
    world.contentDistance = 17;
    spec.parts = {hello, packed, world};
    const MessageView view = Decode(spec);
    EXPECT_EQ(view.Kind, " mms");
    EXPECT_EQ(ShownText(Utf8(view.Text)), "Hello, мирpacked");
    // Every part replaces the sender; the last one's stays.
    EXPECT_EQ(view.Sender, " +79001112233");
    // The sizes stand in the order of the parts in the record, not of their texts, and count a
    // whole part, not its content alone.
    ASSERT_EQ(view.PartSizes.size(), 3u);
    EXPECT_EQ(view.PartSizes[0], hello.Build().size());
    EXPECT_EQ(view.PartSizes[2], world.Build().size());
}

TEST_F(Reader, UnpacksTwoPackedPartsAsOneStream) {
    // One packed text cut in two between its bytes: the seven-bit grouping runs on across the
    // border, so the parts only read right together.
    const std::string words = "Septets run on";
    const Bytes packed = testing::PackSeptets(words);
    MmsPart first;
    MmsPart second;
    // Five bytes are 40 bits, which is no multiple of seven, so one character has bits on both
    // sides of the cut.
    first.content.assign(packed.begin(), packed.begin() + 5);
    second.content.assign(packed.begin() + 5, packed.end());
    // Text in UCS-2 has high bytes of 0x00 for Latin and 0x04 for Cyrillic. These checks on the
    // test's own data keep the packed bytes from being mistaken for such text.
    ASSERT_EQ(std::count(packed.begin(), packed.end(), 0), 0);
    ASSERT_NE(second.content[0], 4);
    BackupSpec spec;
    // The kind stays that of an SMS here and the parts are read all the same: the kind byte does
    // not decide whether a record has parts.
    spec.text.clear();
    spec.parts = {first, second};
    EXPECT_EQ(ShownText(Decode(spec).Text), words);
}

// The last part wins even when its sender is empty: the name before it is replaced by the single
// space, not kept.
TEST_F(Reader, PartSenderComesFromTheLastPart) {
    BackupSpec spec;
    spec.text.clear();
    MmsPart named = MmsPart::Text(u"a");
    named.sender = Ucs2(u"\u041F\u0451\u0442\u0440");  // "Пётр"
    MmsPart nameless = MmsPart::Text(u"b");
    nameless.sender.clear();
    spec.parts = {nameless, named};
    EXPECT_EQ(Utf8(Decode(spec).Sender), " Пётр");
    spec.parts = {named, nameless};
    EXPECT_EQ(Decode(spec).Sender, " ");
}

// With neither text nor parts, what the stale view held must be cleared, both the text and the
// list of sizes.
TEST_F(Reader, AnMmsWithNoPartsHasAnEmptyText) {
    BackupSpec spec;
    spec.text.clear();
    const MessageView view = Decode(spec);
    EXPECT_EQ(view.Text, "");
    EXPECT_TRUE(view.PartSizes.empty());
}

TEST_F(Reader, ReadsZerosWhereLengthsPointPastTheData) {
    BackupSpec spec;
    spec.text = Ucs2(u"abc");
    // 0xFFFF is 65535 bytes, or 32767 (0x7FFF) whole units and an odd byte that is dropped. Units
    // past the data read as zeros, where ShownText cuts, so "abc" is what is left to show.
    spec.declaredTextLength = 0xFFFF;
    const MessageView view = Decode(spec);
    ASSERT_EQ(view.Text.size(), 0x7FFFu);
    EXPECT_EQ(ShownText(view.Text), "abc");

    BackupSpec parts;
    parts.text.clear();
    parts.parts = {MmsPart::Text(u"x"), MmsPart::Text(u"y")};
    // The size table itself is whole, so both sizes are listed, but the second part is looked for
    // 65535 bytes after the first, where all is zero. Its text adds nothing to show and its empty
    // sender replaces the first one's.
    parts.parts[0].declaredSize = 0xFFFF;  // the second part starts past the buffer
    const MessageView past = Decode(parts);
    EXPECT_EQ(past.PartSizes, (std::vector<std::uint16_t>{0xFFFF, 637}));
    EXPECT_EQ(ShownText(past.Text), "x");
    EXPECT_EQ(past.Sender, " ");
}

TEST_F(Reader, TellsAFileCutShortWhenItEndsBeforeWhatItsLengthsPointTo) {
    BackupSpec sms;
    BackupSpec locked = sms;  // the lock flag is the text length's high byte
    // The seven letters of the text take 14 bytes, so this declares 0x010E: the high byte locks
    // the message and the low byte still gives 14. Taken as one number it would be 270 and a whole
    // file would seem cut.
    locked.declaredTextLength = static_cast<std::uint16_t>(0x0100 | sms.text.size());
    BackupSpec longer = sms;
    // 114 is 0x0072: the high byte stays 0, so this one is too long without being locked.
    longer.declaredTextLength = static_cast<std::uint16_t>(sms.text.size() + 100);
    BackupSpec padded = sms;
    // Zeros fill the file after its text; losing 1000 of them takes nothing that a length points
    // to.
    padded.minimumSize = 2000;
    BackupSpec mms;
    mms.text.clear();
    mms.parts = {MmsPart::Text(u"first"), MmsPart::Text(u"second")};
    BackupSpec large = sms;  // more than the bytes that are read, its text to their end
    large.text = Ucs2(std::u16string(40000, u'A'));
    // 255 bytes with no lock flag. The last case keeps 200 bytes of the file, fewer than the text
    // alone declares.
    large.declaredTextLength = 0x00FF;
    large.minimumSize = BackupReader::RecordBufferSize + 1000;
    const std::size_t mmsTableEnd = mms.Build().size() - 637 - 641;
    const struct {
        const char* name;
        const BackupSpec& spec;
        std::size_t cutBy;  // bytes taken off the end
        bool cutShort;
    } cases[] = {
        {"a whole SMS", sms, 0, false},
        {"an SMS cut in its text", sms, 2, true},
        {"an SMS whose length points past its end", longer, 0, true},
        {"an SMS with zeros after its text, cut in them", padded, 1000, false},
        {"a whole locked SMS", locked, 0, false},
        {"a locked SMS cut in its text", locked, 1, true},
        {"a whole MMS", mms, 0, false},
        {"an MMS cut in its last part", mms, 2, true},
        {"an MMS cut after its part table", mms, mms.Build().size() - mmsTableEnd, true},
        {"an MMS cut in its part table", mms, mms.Build().size() - mmsTableEnd + 1, true},
        {"a file longer than what is read", large, 0, false},
        {"the same file cut within what is read", large, 3000, false},
        {"the same file cut before its text's end", large, large.Build().size() - 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.spec.Build();
        // Keeps the subtraction below from wrapping round and leaves at least one byte to decode.
        ASSERT_GT(bytes.size(), c.cutBy);
        bytes.resize(bytes.size() - c.cutBy);
        MessageView view;

        // A file cut short is no error: DecodeRecord returns as usual and says so in its facts.
        EXPECT_EQ(reader_.DecodeRecord(bytes, view).CutShort, c.cutShort);
    }
    // What there is is still shown.
    Bytes cut = sms.Build();
    // Four bytes are the last two characters, so "Привет!" loses "т!".
    cut.resize(cut.size() - 4);
    MessageView view;
    reader_.DecodeRecord(cut, view);
    EXPECT_EQ(ShownText(view.TextUtf8), "Приве");
}

// The caller is told a size before the texts are built, so that it can act on it while no memory
// has been taken for them yet.
TEST_F(Reader, TellsTheMostTheTextsTakeBeforeBuildingThem) {
    BackupSpec sms;
    BackupSpec parts;
    parts.text.clear();
    parts.parts = {MmsPart::Text(u"first"), MmsPart::Packed("packed"), MmsPart::Text(u"\u041F")};
    // Parts of size 0 each read the one text after the table again: a long message from a short
    // file.
    BackupSpec repeated;
    repeated.text.clear();
    // With a size of 0 the next part begins where this one does, so the one stored part of 1000
    // letters is read 255 times: 255,000 bytes in Windows-1251 and 510,000 in UTF-8.
    repeated.declaredPartCount = 255;
    // The table of sizes, two bytes for each of the 255 parts, all zero.
    repeated.trailer.assign(2 * 255, 0);
    const Bytes part = MmsPart::Text(std::u16string(1000, u'\u0436')).Build();
    repeated.trailer.insert(repeated.trailer.end(), part.begin(), part.end());
    for (const BackupSpec* spec : {&sms, &parts, &repeated}) {
        for (const TextForms forms : {TextForms::Both, TextForms::Utf8, TextForms::Windows1251}) {
            SCOPED_TRACE(::testing::Message()
                         << spec->parts.size() << " parts, forms " << static_cast<int>(forms));
            MessageView view = StaleView();
            std::vector<std::size_t> told;
            std::size_t builtBefore = 0;
            reader_.DecodeRecord(spec->Build(), view, TraceMode::Skip, forms,
                                 [&](std::size_t bytes) {
                                     told.push_back(bytes);
                                     // Measured inside the call. The view came in stale, so a sum
                                     // of 0 shows that its old texts were cleared by then and the
                                     // new ones not begun.
                                     builtBefore = view.Text.size() + view.TextUtf8.size();
                                 });

            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(builtBefore, 0u);
            // The size told is a bound, not the exact sum: not less than what is built, and at
            // most three times as much.
            EXPECT_GE(told[0], view.Text.size() + view.TextUtf8.size());
            EXPECT_LE(told[0], 3 * (view.Text.size() + view.TextUtf8.size()));
        }
    }
}

TEST_F(Reader, LooksAtTheFirst64001BytesOnly) {
    BackupSpec spec;
    spec.text = Ucs2(std::u16string(40000, u'A'));
    // The 65535 bytes declared are more than the buffer holds, so the buffer ends the text, not
    // its length.
    spec.declaredTextLength = 0xFFFF;
    const Bytes bytes = spec.Build();
    // The text is 80000 bytes long and stands last in the record, which gives the place where it
    // begins.
    const std::size_t textAt = bytes.size() - 80000;
    MessageView view;
    reader_.DecodeRecord(bytes, view, TraceMode::Skip);
    // The format's buffer, written out rather than taken from the reader: it is what is tested.
    constexpr std::size_t kFormatBuffer = 64'001;
    // Past the buffer everything reads as zero and ShownText cuts there, so the length shown
    // counts the whole units between the text's start and the buffer's end.
    EXPECT_EQ(ShownText(view.Text).size(), (kFormatBuffer - textAt) / 2);
}

TEST_F(Reader, ATimeStampOutOfRangeStopsTheReadAfterFolderAndKind) {
    BackupSpec spec;
    // Two to the power of 63, one more than a signed 64-bit number can hold.
    spec.timeStampMs = 0x8000000000000000;
    MessageView view = StaleView();
    const Bytes bytes = spec.Build();
    try {
        reader_.DecodeRecord(bytes, view);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "time stamp out of range: 8000000000000000");
    }
    // The error leaves the view half written: folder, kind and the first line of the trace are
    // from this file, and the texts and the time are cleared.
    EXPECT_EQ(Utf8(view.Folder), " Входящие");
    EXPECT_EQ(view.FolderUtf8, " Входящие");
    EXPECT_EQ(view.Kind, " sms");
    EXPECT_EQ(view.Trace, "8000000000000000");
    EXPECT_EQ(view.Text, "");
    EXPECT_EQ(view.TextUtf8, "");
    EXPECT_EQ(view.DateTime, "");
    // These four were not reached and still hold what the caller passed in, so after an Error the
    // view must not be taken for one message.
    const MessageView stale = StaleView();
    EXPECT_EQ(view.Sender, stale.Sender);
    EXPECT_EQ(view.Recipient, stale.Recipient);
    EXPECT_EQ(view.Status, stale.Status);
    EXPECT_EQ(view.PartSizes, stale.PartSizes);
}

TEST_F(Reader, WhatAReadShowsDependsOnItsFileAlone) {
    BackupSpec mms;
    mms.text.clear();
    mms.parts = {MmsPart::Packed("abc"), MmsPart::Text(u"d")};
    BackupSpec empty;
    empty.sender.clear();
    empty.recipient.clear();
    empty.folder.clear();
    // The plain SMS, the MMS itself and a record with empty fields; the last is the one where a
    // leftover would show most easily.
    for (const BackupSpec& spec : {BackupSpec{}, mms, empty}) {
        const Bytes bytes = spec.Build();
        // The measure is a new reader with a new view. The other pair has already held stale
        // values and an MMS with two parts, and must end up equal in every field that is compared.
        MessageView fresh;
        BackupReader freshReader;
        freshReader.DecodeRecord(bytes, fresh);
        MessageView reused = StaleView();
        reader_.DecodeRecord(mms.Build(), reused);
        reader_.DecodeRecord(bytes, reused);
        EXPECT_EQ(reused, fresh);
    }
}

TEST_F(Reader, TraceListsTheTimeStampTheLengthAndEveryPart) {
    BackupSpec spec;
    spec.timeStampMs = 1234567890123;
    spec.text.clear();
    MmsPart part = MmsPart::Text(u"Hi");
    part.sender = Ucs2(u"\u0401");
    MmsPart packed;
    packed.content = {0x90, 0x69};
    spec.parts = {part, packed};
    const MessageView view = Decode(spec);
    const std::string& trace = view.Trace;
    // Searching backwards from position 0 can match only there, so this asks whether the trace
    // starts so: the time stamp as 16 hexadecimal digits, the same in seconds with milliseconds,
    // and the text length 0.
    EXPECT_EQ(trace.rfind("0000011F71FB04CB\n1234567890.123\n0\n", 0), 0u) << trace;
    // The dump of a part gives its bytes in hexadecimal, numbered from 1.
    EXPECT_NE(trace.find("\n\n00(1) 00(2) 00(3) "), std::string::npos);
    // Bytes in decimal: the sender U+0401 as 4 1, then H and i as the pairs [0,72] and [0,105].
    // Packed content is listed byte by byte, 0x90 and 0x69 as [144] and [105].
    EXPECT_NE(trace.find("\n4 1[0,72] [0,105] "), std::string::npos);
    EXPECT_NE(trace.find("[144] [105] "), std::string::npos);
    EXPECT_EQ(ShownText(view.Text), "HiHi");

    MessageView untraced = Decode(spec, TraceMode::Skip);
    EXPECT_EQ(untraced.Trace, "");
    // With the trace copied over, one comparison shows that skipping it changes no other field.
    untraced.Trace = view.Trace;
    EXPECT_EQ(untraced, view);
}

TEST_F(Reader, TraceDumpStopsAtTheEndOfTheBuffer) {
    BackupSpec spec;
    spec.text.clear();
    spec.parts = {MmsPart::Text(u"x")};
    // The part claims 65535 bytes, more than the whole buffer, so the dump has to stop before the
    // claimed end.
    spec.parts[0].declaredSize = 0xFFFF;
    const MessageView view = Decode(spec);
    // The part stands last in the record, so its start is the total less its own size. The entries
    // count from 1, so the last has the number of bytes from there to the buffer's end, and the
    // next number must be absent.
    const std::size_t partAt = spec.Build().size() - spec.parts[0].Build().size();
    const std::string lastEntry =
        "(" + std::to_string(BackupReader::RecordBufferSize - partAt) + ") ";
    const std::string pastEnd =
        "(" + std::to_string(BackupReader::RecordBufferSize - partAt + 1) + ")";
    EXPECT_NE(view.Trace.find(lastEntry), std::string::npos);
    EXPECT_EQ(view.Trace.find(pastEnd), std::string::npos);
}

class ReaderFiles : public Reader {
  protected:
    testing::TempDir dir_;
};

TEST_F(ReaderFiles, PassesOverFilesOf100BytesOrLess) {
    BackupSpec spec;
    spec.text = Ucs2(u"x");
    spec.sender.clear();
    spec.recipient.clear();
    spec.folder.clear();
    // No padding, so the record is small enough to be brought to exactly 100 bytes below.
    spec.minimumSize = 0;
    Bytes bytes = spec.Build();
    ASSERT_LE(bytes.size(), 100u);
    // Filled up with zeros to the largest size that is passed over; 101 bytes, the same record and
    // one zero more, is the smallest that is read.
    bytes.resize(100);
    MessageView view = StaleView();
    const RecordOutcome small = reader_.ShowBackupRecord(dir_.Write("100.sms", bytes), view);
    EXPECT_FALSE(small);
    EXPECT_EQ(small.Reason(), PassedOver::SmallFile);
    // Passing a file over is an outcome with a reason, not an error, and it leaves the view as the
    // caller gave it.
    EXPECT_EQ(view, StaleView());

    bytes.resize(101);
    EXPECT_TRUE(reader_.ShowBackupRecord(dir_.Write("101.sms", bytes), view));
    EXPECT_EQ(view.Text, "x");
}

TEST_F(ReaderFiles, PassesOverPathsOfThreeCharactersOrFewerWithoutOpeningThem) {
    // Nothing is thrown for "abc", though opening a file that does not exist raises a FileError:
    // the length of the path is looked at first.
    for (const char* path : {"", "/", "a:/", "abc"}) {
        MessageView view = StaleView();
        const RecordOutcome outcome = reader_.ShowBackupRecord(path, view);
        EXPECT_FALSE(outcome) << path;
        EXPECT_EQ(outcome.Reason(), PassedOver::ShortPath) << path;
        EXPECT_EQ(view, StaleView());
    }
}

TEST_F(ReaderFiles, ReadsAFileLikeItsBytes) {
    BackupSpec spec;
    spec.text.clear();
    spec.parts = {MmsPart::Text(u"part"), MmsPart::Packed("packed")};
    const Bytes bytes = spec.Build();
    MessageView fromFile;
    const auto facts = reader_.ShowBackupRecord(dir_.Write("m.sms", bytes), fromFile);
    MessageView fromBytes;
    // A new reader decodes the bytes, so the two results share no state and agree only if the
    // file's path through the reader adds nothing of its own.
    EXPECT_EQ(facts, BackupReader().DecodeRecord(bytes, fromBytes));
    EXPECT_EQ(fromFile, fromBytes);
}

TEST_F(ReaderFiles, ReportsAFileThatCannotBeReadByPathAndReason) {
    const std::string missing = (dir_.Path() / "missing.sms").string();
    const std::string folder = (dir_.Path() / "folder.sms").string();
    std::filesystem::create_directory(folder);
    // A pipe must be refused, not waited on: nobody will ever write to it.
#ifdef _WIN32
    const std::string pipe =
        "\\\\.\\pipe\\varnok-test-" + std::to_string(::GetCurrentProcessId()) + ".sms";
    // Not waiting, so that the server can ask whether a client came without blocking.
    const HANDLE server =
        ::CreateNamedPipeW(WideFromUtf8(pipe).c_str(), PIPE_ACCESS_DUPLEX,
                           PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // Closes the server's end however the test is left, also when an assertion returns early.
    const std::unique_ptr<void, decltype(&::CloseHandle)> closeServer(server, ::CloseHandle);
#else
    const std::string pipe = (dir_.Path() / "pipe.sms").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
#endif
    for (const auto& [path, message] :
         {std::pair{missing, "cannot open \"" + missing + "\": " + testing::kNoSuchFile},
          std::pair{folder, "cannot read \"" + folder + "\": Is a directory"},
          std::pair{pipe, "cannot read \"" + pipe + "\": Not a regular file"}}) {
        MessageView view = StaleView();
        try {
            reader_.ShowBackupRecord(path, view);
            ADD_FAILURE() << path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(), message);
            EXPECT_EQ(error.Path(), path);
        }
        // Opening and checking come before decoding, so a refused file leaves the view untouched.
        EXPECT_EQ(view, StaleView());
    }
#ifdef _WIN32
    // The pipe was refused unopened: no client ever connected to its server, which still listens.
    EXPECT_FALSE(::ConnectNamedPipe(server, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));
#endif
}

#ifdef _WIN32
// The file is opened without sharing: while another program holds it open, the read fails and
// says so instead of reading a file that may be changing.
TEST_F(ReaderFiles, ReportsAFileThatAnotherProgramHoldsOpen) {
    BackupSpec spec;
    const std::string path = dir_.Write("held.sms", spec.Build());
    // This handle lets others read and write, so the refusal can come only from the reader, which
    // asks for the file to itself.
    const HANDLE held =
        ::CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    MessageView view = StaleView();
    try {
        reader_.ShowBackupRecord(path, view);
        ADD_FAILURE() << path;
    } catch (const FileError& error) {
        EXPECT_EQ(error.what(),
                  "cannot open \"" + path + "\": " + WindowsErrorText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(view, StaleView());
    ::CloseHandle(held);
    // Once the handle is closed the same file reads well, so the sharing was the one obstacle.
    EXPECT_TRUE(reader_.ShowBackupRecord(path, view));
}
#endif

}  // namespace
}  // namespace varnok
