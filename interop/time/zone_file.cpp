#include "interop/time/zone_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "format/byte_view.h"
#include "interop/time/zone_rules.h"
#include "platform/errors.h"
#include "platform/file_input.h"

namespace varnok::interop {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'T', 'Z', 'i', 'f'};
constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kTypeSize = 6;  // the offset (4 bytes), whether it is summer time, its name
// Offsets lie within a day and two hours of UTC (RFC 8536 allows -89999 to 93599 seconds).
constexpr std::int64_t kLargestOffsetSeconds = 26 * 3600;
constexpr std::size_t kLargestTypeCount = 256;  // a transition names its type in one byte

std::uint32_t BigEndian32(const ByteView& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes.BigEndian16(at)) << 16 | bytes.BigEndian16(at + 2);
}

std::int64_t SignedBigEndian(const ByteView& bytes, std::size_t at, std::size_t size) {
    if (size == 4)
        return static_cast<std::int32_t>(BigEndian32(bytes, at));
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(BigEndian32(bytes, at)) << 32 |
                                     BigEndian32(bytes, at + 4));
}

// The interval in which a moment lies: 0 before the first change, k from the k-th change on.
class ZoneFileRules : public ZoneRules {
  public:
    ZoneFileRules(std::vector<std::int64_t> changes, std::vector<std::int64_t> offsets)
        : changes_(std::move(changes)), offsets_(std::move(offsets)) {}

    // The intervals a local time may lie in are those within the largest offset of it. It lies in
    // one whose offset gives a moment within it; in several when the clock was set back (the
    // earlier moment is taken), in none when it was set forward past it (the offset before).
    std::int64_t OffsetAt(std::int64_t localMs) const override {
        const std::int64_t local = localMs / 1000 - (localMs % 1000 < 0 ? 1 : 0);
        const std::size_t first = IntervalOf(local - kLargestOffsetSeconds);
        const std::size_t last = IntervalOf(local + kLargestOffsetSeconds);
        for (std::size_t interval = first; interval <= last; ++interval) {
            if (IntervalOf(local - offsets_[interval]) == interval)
                return offsets_[interval] * 1000;
        }
        for (std::size_t interval = first + 1; interval <= last; ++interval) {
            const std::int64_t change = changes_[interval - 1];
            if (local >= change + offsets_[interval - 1] && local < change + offsets_[interval])
                return offsets_[interval - 1] * 1000;
        }
        return offsets_[first] * 1000;  // not reached: each local time is taken above
    }

  private:
    std::size_t IntervalOf(std::int64_t moment) const {
        return static_cast<std::size_t>(std::upper_bound(changes_.begin(), changes_.end(), moment) -
                                        changes_.begin());
    }

    std::vector<std::int64_t> changes_;  // the moments of the changes, in seconds since 1970 UTC
    std::vector<std::int64_t> offsets_;  // one more: the offset before the first change, then each
};

// The counts of a header, in the order the file gives them.
struct Counts {
    std::size_t utIndicators = 0;
    std::size_t standardIndicators = 0;
    std::size_t leapSeconds = 0;
    std::size_t changes = 0;
    std::size_t types = 0;
    std::size_t nameBytes = 0;

    // The size of the data block after the header, with moments of `timeSize` bytes.
    std::size_t DataSize(std::size_t timeSize) const {
        return changes * (timeSize + 1) + types * kTypeSize + nameBytes +
               leapSeconds * (timeSize + 4) + standardIndicators + utIndicators;
    }
};

class Parser {
  public:
    Parser(std::span<const std::uint8_t> bytes, const std::string& path)
        : bytes_(bytes), size_(bytes.size()), path_(path) {}

    ZoneFile Parse() {
        if (size_ > kLargestZoneFile)
            Fail("it is larger than any zone file");
        Counts counts = HeaderAt(0);
        std::size_t data = kHeaderSize;
        std::size_t timeSize = 4;
        // Version 2 and later repeat the data with moments of 8 bytes after the first block.
        if (bytes_.At(4) >= '2') {
            const std::size_t second = data + counts.DataSize(timeSize);
            counts = HeaderAt(second);
            data = second + kHeaderSize;
            timeSize = 8;
        }
        if (size_ - data < counts.DataSize(timeSize))
            Fail("it ends before its data");
        return Read(counts, data, timeSize);
    }

  private:
    [[noreturn]] void Fail(const std::string& reason) const {
        throw Error("cannot read the zone file \"" + path_ + "\": " + reason);
    }

    Counts HeaderAt(std::size_t at) {
        if (at > size_ || size_ - at < kHeaderSize)
            Fail("it ends before its header");
        if (!std::equal(kMagic.begin(), kMagic.end(), bytes_.Tail(at, kMagic.size()).begin()))
            Fail("it does not begin as a zone file (TZif)");
        // No count can be larger than the file, which bounds every size computed from them.
        const auto count = [&](std::size_t index) {
            const std::size_t value = BigEndian32(bytes_, at + 20 + 4 * index);
            if (value > size_)
                Fail("it counts more than it holds");
            return value;
        };
        const Counts counts{count(0), count(1), count(2), count(3), count(4), count(5)};
        if (counts.types == 0 || counts.types > kLargestTypeCount || counts.nameBytes == 0)
            Fail("it has no offsets, or more than 256");
        if ((counts.utIndicators != 0 && counts.utIndicators != counts.types) ||
            (counts.standardIndicators != 0 && counts.standardIndicators != counts.types)) {
            Fail("its indicators do not match its offsets");
        }
        return counts;
    }

    ZoneFile Read(const Counts& counts, std::size_t at, std::size_t timeSize) {
        const std::size_t typeIndices = at + counts.changes * timeSize;
        const std::size_t types = typeIndices + counts.changes;
        std::vector<std::int64_t> typeOffsets;
        for (std::size_t type = 0; type < counts.types; ++type) {
            const std::size_t entry = types + type * kTypeSize;
            const std::int64_t offset = SignedBigEndian(bytes_, entry, 4);
            if (offset <= -kLargestOffsetSeconds || offset >= kLargestOffsetSeconds)
                Fail("an offset is more than 26 hours");
            if (bytes_.At(entry + 5) >= counts.nameBytes)
                Fail("an offset's name lies outside the names");
            typeOffsets.push_back(offset);
        }
        std::vector<std::int64_t> changes;
        std::vector<std::int64_t> offsets = {typeOffsets[0]};
        for (std::size_t change = 0; change < counts.changes; ++change) {
            const std::int64_t moment = SignedBigEndian(bytes_, at + change * timeSize, timeSize);
            if (!changes.empty() && moment <= changes.back())
                Fail("its changes are not in order");
            const std::uint8_t type = bytes_.At(typeIndices + change);
            if (type >= counts.types)
                Fail("a change names an offset it does not have");
            changes.push_back(moment);
            offsets.push_back(typeOffsets[type]);
        }
        ZoneFile file;
        file.rules = std::make_shared<ZoneFileRules>(std::move(changes), std::move(offsets));
        file.countsLeapSeconds = counts.leapSeconds > 0;
        return file;
    }

    ByteView bytes_;
    std::size_t size_;
    const std::string& path_;
};

}  // namespace

ZoneFile ParseZoneFile(std::span<const std::uint8_t> bytes, const std::string& path) {
    return Parser(bytes, path).Parse();
}

ZoneFile ReadZoneFile(const std::string& path) {
    // One byte more than the largest file taken, so that a larger one is told apart.
    std::vector<std::uint8_t> bytes(kLargestZoneFile + 1);
    bytes.resize(ReadFileStart(path, bytes.data(), bytes.size()));
    return ParseZoneFile(bytes, path);
}

bool IsZoneFile(const std::string& path) {
    std::array<std::uint8_t, kMagic.size()> start{};
    try {
        return ReadFileStart(path, start.data(), start.size()) == start.size() && start == kMagic;
    } catch (const Error&) {  // none there, a folder, or unreadable
        return false;
    }
}

}  // namespace varnok::interop
