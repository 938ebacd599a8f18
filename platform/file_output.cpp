/*
 * Remembers the files one run writes and builds the errors for a target that is already taken. Add
 * appends without indexing; the const lookups first bring both indexes up to date, so they change
 * shared state and need the lock too. The indexes hold positions in files_, which stay valid
 * because entries are only appended.
 */
#include "platform/file_output.h"

#include <utility>

#include "platform/native_path.h"

namespace varnok {

TargetExists::TargetExists(const std::string& path)
    : FileError("cannot create", path, "File exists") {}

WrittenEarlierThisRun::WrittenEarlierThisRun(const std::string& path, std::string earlier)
    : FileError("cannot create", path, "the same file as \"" + earlier + "\", written before"),
      earlier_(std::move(earlier)) {}

void WrittenFiles::Add(Identity identity, const std::string& path, std::string_view content) {
    // Hashed before the lock is taken, so a large content does not hold up other threads.
    const std::size_t contentHash = ContentHash(content);
    const std::scoped_lock lock(mutex_);
    files_.push_back({{path, content.size(), contentHash}, identity});
}

void WrittenFiles::IndexTheNewFiles() const {
    for (; indexed_ < files_.size(); ++indexed_) {
        const Written& written = files_[indexed_];
        // An identity added again points to its newest entry, while the spelling index keeps both.
        byIdentity_.insert_or_assign(written.identity, indexed_);
        bySpelling_.emplace(LetterCaseFoldedHash(written.file.path), indexed_);
    }
}

std::optional<std::string> WrittenFiles::Find(Identity identity) const {
    const std::scoped_lock lock(mutex_);
    IndexTheNewFiles();
    const auto found = byIdentity_.find(identity);
    if (found == byIdentity_.end())
        return std::nullopt;
    return files_[found->second].file.path;
}

std::optional<WrittenFiles::File> WrittenFiles::FindSpelledAlike(const std::string& path) const {
    const std::size_t spelling = LetterCaseFoldedHash(path);
    std::optional<File> alike;
    const std::scoped_lock lock(mutex_);
    IndexTheNewFiles();
    const auto [first, last] = bySpelling_.equal_range(spelling);
    for (auto found = first; found != last; ++found) {
        const File& file = files_[found->second].file;
        // Different names can share a hash, so the folded names themselves decide.
        if (LetterCaseFolded(file.path) == LetterCaseFolded(path))
            alike = file;
    }
    return alike;
}

std::size_t WrittenFiles::ContentHash(std::string_view content) {
    return std::hash<std::string_view>()(content);
}

}  // namespace varnok
