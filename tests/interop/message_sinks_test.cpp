// What the documents' sinks keep and leave out.

#include "interop/outputs/message_sinks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "interop/matching/contact_identity.h"
#include "interop/matching/message_parties.h"

namespace varnok::interop {
namespace {

// Enough keys that the table of those taken grows several times, all of them naming one slot,
// and the empty key, which marks a free slot.
TEST(DuplicateMessages, TakesTheFirstCopyOfEachKeyAndLeavesOutEveryLaterOne) {
    const FolderTypes types;
    const ContactIdentity contacts("RU");
    DuplicateMessages duplicates(types, contacts, false);
    constexpr std::uint64_t kKeys = 5000;
    const auto keyOf = [](std::uint64_t n) { return MessageKey{n % 7 << 40, n}; };
    EXPECT_TRUE(duplicates.Take(MessageKey{}));
    for (std::uint64_t n = 1; n <= kKeys; ++n)
        EXPECT_TRUE(duplicates.Take(keyOf(n))) << n;
    for (std::uint64_t n = kKeys; n >= 1; --n)
        EXPECT_FALSE(duplicates.Take(keyOf(n))) << n;
    EXPECT_FALSE(duplicates.Take(MessageKey{}));
    EXPECT_EQ(duplicates.LeftOut(), kKeys + 1);
}

TEST(DuplicateMessages, KeepsEveryCopyWhenAllAreKept) {
    const FolderTypes types;
    const ContactIdentity contacts("RU");
    DuplicateMessages duplicates(types, contacts, true);
    EXPECT_TRUE(duplicates.Take(MessageKey{1, 2}));
    EXPECT_TRUE(duplicates.Take(MessageKey{1, 2}));
    EXPECT_EQ(duplicates.LeftOut(), 0u);
}

}  // namespace
}  // namespace varnok::interop
