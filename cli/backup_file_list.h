#pragma once
// The entries the arguments make, kept compactly while a run handles them, and the search that
// fills them on a thread of its own while the first are handled.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/inputs.h"
#include "cli/ordered_pool.h"

namespace varnok::cli {

/// An entry of a BackupFileList: a BackupFile whose texts lie in the list.
struct BackupFileEntry {
    std::string_view path;
    std::size_t beneathAt = 0;
    std::string_view refusal;

    /// See IsFile(const BackupFile&).
    bool IsFile() const { return refusal.empty(); }
};

/// The entries the arguments make, in order, each as the bytes of its path and its refusal and a
/// record of 16 bytes, in chunks of kEntriesPerChunk: as a std::string and a BackupFile each,
/// 1,000,000 files held 176 MB. One thread appends; any thread may read an entry once Count()
/// counts it, until it is forgotten. A list that forgets holds at most kChunksAhead chunks: the
/// appending thread waits for the run to pass the first of them, so that a search far ahead of
/// the run holds no more than a few megabytes.
class BackupFileList {
  public:
    static constexpr std::size_t kEntriesPerChunk = 4096;
    static constexpr std::size_t kChunksAhead = 16;

    /// What becomes of the entries that the whole run is through with (Passed).
    enum class Passed {
        Kept,       // read again: by a second pass over the files, or by export's targets
        Forgotten,  // their room given back
    };

    explicit BackupFileList(Passed passed) : passed_(passed) {}
    BackupFileList(const BackupFileList&) = delete;
    BackupFileList& operator=(const BackupFileList&) = delete;
    ~BackupFileList();

    /// Appends an entry, and counts it in Count() at once; with Passed::Forgotten, first waits
    /// while kChunksAhead chunks are held, until the run passes one or Stop is called. Throws
    /// std::length_error past 4,294,967,295 entries or for a path of 4 GB.
    void Append(std::string_view path, std::size_t beneathAt, std::string_view refusal);
    void Append(const BackupFile& file) { Append(file.path, file.beneathAt, file.refusal); }

    /// Whether the list gives back the entries the run is through with (Passed::Forgotten): then
    /// it must be filled on another thread than the run's (SearchOnItsOwnThread).
    bool Forgets() const { return passed_ == Passed::Forgotten; }

    /// The entries appended, as a RunInOrder over them takes them; whoever appends ends it.
    ItemCount& Count() { return count_; }
    const ItemCount& Count() const { return count_; }

    /// Entry `i`, below Count().Known() and not forgotten; its texts stay as long as it does.
    BackupFileEntry operator[](std::size_t i) const;

    /// The files among the entries appended: what every summary and the progress line count.
    std::size_t Files() const { return files_.load(); }

    /// The run is through with every entry before `end`: with Passed::Forgotten, the chunks
    /// wholly before it are given back. Called by one thread at a time.
    void PassedBefore(std::size_t end);

    /// The run takes no more entries (ItemCount::Stop), and Append waits no more for room.
    void Stop();

  private:
    // An entry: where its bytes lie and how they divide. A refusal's length, when it has one,
    // stands in the 4 bytes before its path, which refusals alone spend.
    struct Entry {
        const char* bytes;
        std::uint32_t pathSize;
        std::uint32_t beneathAt;  // kRefused for an entry with a refusal
    };
    static constexpr std::uint32_t kRefused = UINT32_MAX;
    struct Chunk {
        std::array<Entry, kEntriesPerChunk> entries;
        std::vector<std::unique_ptr<char[]>> blocks;  // of the entries' bytes
    };
    static constexpr std::size_t kChunksPerPage = 1024;
    using Page = std::array<std::atomic<Chunk*>, kChunksPerPage>;
    static constexpr std::size_t kPages =
        (std::size_t{1} << 32) / kEntriesPerChunk / kChunksPerPage;

    Chunk* ChunkOf(std::size_t i) const;
    // Room for `size` bytes in the chunk being filled.
    char* Room(std::size_t size);

    Passed passed_;
    ItemCount count_;
    std::atomic<std::size_t> files_ = 0;
    // Chunk c is (*pages_[c / kChunksPerPage])[c % kChunksPerPage]: found without a lock while the
    // list grows, and each page made once.
    std::array<std::atomic<Page*>, kPages> pages_{};
    // Of the appending thread.
    std::size_t appended_ = 0;
    Chunk* filling_ = nullptr;
    char* free_ = nullptr;  // in the last block of `filling_`
    std::size_t freeSize_ = 0;
    // Changed by the thread that forgets: the chunks before this one are given back.
    std::atomic<std::size_t> forgottenChunks_ = 0;
    std::mutex roomMutex_;
    std::condition_variable roomMade_;  // a chunk forgotten, or the run stopped
};

/// Appends to `list` every entry the arguments make, as ForEachBackupFile does, and then ends
/// its count (ItemCount::End), or fails it with what the search threw. Stops early, without a
/// word, once the run that takes the entries has stopped (ItemCount::Stopped).
void FillBackupFileList(BackupFileList& list, const std::vector<std::string>& arguments,
                        Arguments kinds, const FoundSoFar& foundSoFar = {});

/// Whether an argument is a folder, which only a search can list: otherwise the arguments are
/// the list. Asked of the system once an argument; one that cannot be reached is no folder.
bool AnyFolderAmong(const std::vector<std::string>& arguments);

/// FillBackupFileList on a thread of its own, so that the run handles the first files while the
/// search goes on. The list must outlive this.
class SearchOnItsOwnThread {
  public:
    /// Throws "cannot start a thread: REASON" when the thread cannot be started.
    SearchOnItsOwnThread(BackupFileList& list, const std::vector<std::string>& arguments,
                         Arguments kinds);
    /// Stops the search when the run did not take it to its end, and waits for its thread.
    ~SearchOnItsOwnThread();
    SearchOnItsOwnThread(const SearchOnItsOwnThread&) = delete;
    SearchOnItsOwnThread& operator=(const SearchOnItsOwnThread&) = delete;

  private:
    BackupFileList& list_;
    std::jthread thread_;
};

}  // namespace varnok::cli
