// The reader of zone files, on the database each build reads: Moscow's file whole, cut short at
// every length and with each of its counts and fields made wrong.
#include "interop/time/zone_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interop/matching/message_filter.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"
#include "platform/native_path.h"
#include "support/files.h"

namespace varnok::interop {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests hand over the bytes themselves; this name goes along so that a refusal can quote it,
// which the two refusal tests check.
const std::string kPath = "Moscow.tzif";

Bytes MoscowFile() {
    const std::string bytes = testing::ReadFile(JoinPath(ZoneDatabaseFolder(), "Europe/Moscow"));
    return {bytes.begin(), bytes.end()};
}

// The six big-endian counts start 20 bytes into a header: 0 and 1 are the indicators, 2 the leap
// seconds, 3 the changes, 4 the offsets and 5 the bytes of names. The header must lie wholly
// within `bytes`, as nothing here checks it.
std::uint32_t Count(const Bytes& bytes, std::size_t header, int index) {
    const std::size_t at = header + 20 + 4 * static_cast<std::size_t>(index);
    return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                                      bytes[at + 3]);
}

// Writes the highest byte first, the order Count reads: 40 becomes 00 00 00 28. The data after the
// header stays as it was, so a changed count no longer agrees with it.
void SetCount(Bytes& bytes, std::size_t header, int index, std::uint32_t value) {
    const std::size_t at = header + 20 + 4 * static_cast<std::size_t>(index);
    for (int byte = 0; byte < 4; ++byte)
        bytes[at + static_cast<std::size_t>(byte)] =
            static_cast<std::uint8_t>(value >> (24 - 8 * byte));
}

// Where the parts of a file's second (64-bit) block lie.
struct Layout {
    // Like the other three, a position in bytes from the start of the file.
    std::size_t secondHeader;
    std::size_t changes;      // the first change's moment
    std::size_t typeIndices;  // the first change's offset
    std::size_t types;        // the first offset
};

Layout LayoutOf(const Bytes& bytes) {
    const auto dataSize = [&](std::size_t header, std::size_t timeSize) {
        // Each change takes a moment and a one-byte index of its offset, so 10 changes fill 50
        // bytes in the first block and 90 in the second.
        return Count(bytes, header, 3) * (timeSize + 1) + Count(bytes, header, 4) * 6 +
               Count(bytes, header, 5) + Count(bytes, header, 2) * (timeSize + 4) +
               Count(bytes, header, 1) + Count(bytes, header, 0);
    };
    Layout layout{};
    // A header is 44 bytes long, and the first block's moments take 4 bytes each.
    layout.secondHeader = 44 + dataSize(0, 4);
    layout.changes = layout.secondHeader + 44;
    layout.typeIndices = layout.changes + Count(bytes, layout.secondHeader, 3) * 8;
    layout.types = layout.typeIndices + Count(bytes, layout.secondHeader, 3);
    return layout;
}

// Reads `local` as if it were UTC, then takes off the offset in force at that local time: 12:00
// with four hours ahead gives 08:00.
std::int64_t Utc(const ZoneFile& file, const char* local) {
    const std::int64_t ms = ParseLocalDateTime(local);
    return ms - file.rules->OffsetAt(ms);
}

TEST(ZoneFile, ReadsTheZonesChanges) {
    const ZoneFile file = ParseZoneFile(MoscowFile(), kPath);
    EXPECT_FALSE(file.countsLeapSeconds);
    EXPECT_EQ(Utc(file, "2008-07-15T12:00"), ParseLocalDateTime("2008-07-15T08:00"));
    EXPECT_EQ(Utc(file, "2008-01-15T12:00"), ParseLocalDateTime("2008-01-15T09:00"));
    // Before its first change the file's first offset (the local mean time of 1880, 2:30:17);
    // after its last one, that change's.
    EXPECT_EQ(Utc(file, "1800-01-01T12:00"), ParseLocalDateTime("1800-01-01T09:29:43"));
    EXPECT_EQ(Utc(file, "2500-07-01T12:00"), ParseLocalDateTime("2500-07-01T09:00"));
}

// A file of version 1 has only the first block, of 32-bit moments.
TEST(ZoneFile, ReadsTheFirstVersion) {
    Bytes bytes = MoscowFile();
    // The layout is worked out before the cut, since LayoutOf also reads the second header, which
    // the cut removes.
    bytes.resize(LayoutOf(bytes).secondHeader);
    // The version byte: zero marks version 1, while a later version would promise the second block
    // just cut off.
    bytes[4] = 0;
    const ZoneFile file = ParseZoneFile(bytes, kPath);
    EXPECT_EQ(Utc(file, "2008-07-15T12:00"), ParseLocalDateTime("2008-07-15T08:00"));
    EXPECT_EQ(Utc(file, "2014-10-26T02:00"), ParseLocalDateTime("2014-10-25T23:00"));
}

TEST(ZoneFile, RefusesAFileCutShort) {
    const Bytes whole = MoscowFile();
    // The footer, the rule written out after the second block, is not read.
    const std::size_t footer = whole.size() - std::string("\nMSK-3\n").size();
    // The longest cut lacks just the last byte of the second block; at `footer` bytes that block
    // would be whole.
    for (std::size_t size = 0; size < footer; ++size) {
        SCOPED_TRACE(size);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        try {
            ParseZoneFile(cut, kPath);
            // Does not end the test, so the remaining lengths are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + kPath + "\""), std::string::npos);
        }
    }
}

TEST(ZoneFile, RefusesWrongFields) {
    const Bytes whole = MoscowFile();
    // Taken from the intact file, as the positions would shift if they were worked out from
    // spoiled counts.
    const Layout layout = LayoutOf(whole);
    const struct {
        const char* what;
        void (*spoil)(Bytes&, const Layout&);
    } cases[] = {
        {"magic", [](Bytes& b, const Layout&) { b[0] = 'X'; }},
        {"second magic", [](Bytes& b, const Layout& l) { b[l.secondHeader + 3] = 'X'; }},
        {"no offsets", [](Bytes& b, const Layout& l) { SetCount(b, l.secondHeader, 4, 0); }},
        {"no names", [](Bytes& b, const Layout& l) { SetCount(b, l.secondHeader, 5, 0); }},
        {"more changes than bytes",
         [](Bytes& b, const Layout& l) { SetCount(b, l.secondHeader, 3, 0xFFFFFFFF); }},
        {"more changes than held",
         [](Bytes& b, const Layout& l) {
             // Forty more changes claim 40 * 9 = 360 further bytes, far more than the footer could
             // supply.
             SetCount(b, l.secondHeader, 3, Count(b, l.secondHeader, 3) + 40);
         }},
        {"indicators", [](Bytes& b, const Layout& l) { SetCount(b, l.secondHeader, 0, 1); }},
        {"a change's offset", [](Bytes& b, const Layout& l) { b[l.typeIndices] = 200; }},
        {"changes out of order", [](Bytes& b, const Layout& l) { b[l.changes + 8] = 0x80; }},
        {"an offset of 40 hours",
         [](Bytes& b, const Layout& l) {
             // The first offset, 2:30:17 or 9017 seconds (0x2339), becomes 0x22339, which is
             // 140089 seconds or nearly 39 hours.
             b[l.types + 1] = 0x02;  // 0x0002xxxx seconds
         }},
        {"a name outside the names", [](Bytes& b, const Layout& l) { b[l.types + 5] = 0xFF; }},
        {"larger than a zone file",
         [](Bytes& b, const Layout&) { b.resize(kLargestZoneFile + 1, '\n'); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh copy for each case, so that a refusal comes from that case's change alone.
        Bytes bytes = whole;
        test.spoil(bytes, layout);
        try {
            ParseZoneFile(bytes, kPath);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + kPath + "\""), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace varnok::interop
