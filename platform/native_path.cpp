/*
 * Converts paths between UTF-8 strings and std::filesystem, joins them, and folds letter case for
 * comparison. The key and the hash both draw their characters from ForEachFolded, so paths with
 * equal keys have equal hashes.
 */
#include "platform/native_path.h"

#include <cstdint>

namespace varnok {

std::filesystem::path PathFromUtf8(std::string_view path) {
    // The char8_t type makes the bytes read as UTF-8; plain char would mean the ANSI code page on
    // Windows.
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

std::string JoinPath(std::string_view folder, std::string_view relative) {
    std::string path(folder);
    // An empty folder gets no separator, which would turn "a" into "/a", a path from the root.
    if (!path.empty() && kPathSeparators.find(path.back()) == std::string_view::npos)
        path += kPathSeparators.front();
    return path.append(relative);
}

namespace {

// Hands `take` each character of LetterCaseFolded(path) in turn.
template <typename Take>
void ForEachFolded(std::string_view path, Take take) {
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // A sequence gives one placeholder whatever its length: "A" followed by the bytes C3 89
        // becomes "a" and one 0x80.
        if (byte < 0x80)
            take(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
        else if (byte >= 0xC0)  // the first byte of a sequence; the others are left out
            take('\x80');
    }
}

}  // namespace

std::string LetterCaseFolded(std::string_view path) {
    std::string key;
    // Enough for the whole key, as each byte gives at most one character.
    key.reserve(path.size());
    ForEachFolded(path, [&key](char c) { key += c; });
    return key;
}

std::size_t LetterCaseFoldedHash(std::string_view path) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    ForEachFolded(
        path, [&hash](char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u; });
    return static_cast<std::size_t>(hash);
}

}  // namespace varnok
