#pragma once
// What the platform walks of the backup file search share: the name test and folder identity.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>

namespace varnok::search_detail {

/// Only this many bytes at the end of a name are compared with the suffix.
inline constexpr std::size_t kComparedNameBytes = 4;

/// True when the name's last four bytes (the whole name when shorter) equal `suffix` exactly.
inline bool NameEndsWithSuffix(const char* name, std::size_t length, const std::string& suffix) {
    const std::size_t tail = std::min(length, kComparedNameBytes);
    return suffix.size() == tail && std::memcmp(name + length - tail, suffix.data(), tail) == 0;
}

/// True for the entries "." and "..", which every listing yields and no walk enters; for names
/// of char and, on Windows, of wchar_t.
template <typename Char>
bool IsDotOrDotDot(const Char* name) {
    return name[0] == Char('.') &&
           (name[1] == Char('\0') || (name[1] == Char('.') && name[2] == Char('\0')));
}

/// A directory's identity whatever name or link reaches it: device and inode, or on Windows the
/// volume serial number and file index.
struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const {
        return std::hash<std::uint64_t>{}(id.file * 0x9E3779B97F4A7C15ULL ^ id.volume);
    }
};

using FolderIdSet = std::unordered_set<FolderId, FolderIdHash>;

}  // namespace varnok::search_detail
